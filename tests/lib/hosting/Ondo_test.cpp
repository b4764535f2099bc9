// The hosting client's own logic where no service is needed: addresses,
// which addresses may receive the credentials, account paths, permissions,
// states, refusals and the masking of secrets.

#include "Ondo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Reported {
    int kind;
    std::string text;
};
std::vector<Reported> g_connect;

void record(OND_RESULTCODE kind, size_t, const wxString& text, void*)
{
    g_connect.push_back({kind, std::string(text.utf8_str())});
}
void ignore(OND_RESULTCODE, size_t, const wxString&, void*) {}

class OndoTest : public testing::Test {
protected:
    void SetUp() override { g_connect.clear(); }
    void withCallbacks()
    {
        client.SetCallbacks(&record, &ignore, &ignore, nullptr, &ignore, nullptr);
    }
    void addAccount(int id, const std::string& slug, const std::string& api,
                    const std::string& status = "active")
    {
        client.SlugsMapAdd(id, slug, "", "", "", "", "", "", "", api, status);
    }

    Ondo client;
};

struct UrlCase {
    const char* base;
    const char* user;
    const char* password;
    const char* path;
    const char* expected;
};

TEST_F(OndoTest, BuildUrlPutsInTheCredentialsAndEncodesOnlyThePath)
{
    const UrlCase cases[] = {
        {"https://zentra.example:8443/api/zentra/", "me@x.org", "p:w@d", "",
         "https://me%40x.org:p%3Aw%40d@zentra.example:8443/api/zentra/"},
        {"https://zentra.example/a b/", "u", "", "", "https://u@zentra.example/a%20b/"},
        {"https://zentra.example/api", "", "", "more", "https://zentra.example/api/more"},
        {"https://zentra.example/q?x=1", "", "", "more", "https://zentra.example/q?x=1/more"},
        {"https://zentra.example/%41/", "", "", "", "https://zentra.example/%41/"},
        {"zentra.example/api", "u", "p", "", ""},
    };
    for (const UrlCase& c : cases) {
        client.SetUser(c.user, c.password);
        EXPECT_EQ(c.expected, std::string(client.BuildUrl(c.base, c.path, true).utf8_str()))
            << c.base;
    }
}

TEST_F(OndoTest, OnlyTheServiceHostReceivesTheCredentials)
{
    struct TrustCase {
        const char* base;
        const char* address;
        bool trusted;
    };
    const TrustCase cases[] = {
        {"https://zentra.example/api/zentra/", "https://zentra.example/api/account/7/", true},
        {"https://zentra.example/api/zentra/", "https://ZENTRA.example:443/up/1", true},
        // Another port of the service's host may be another server.
        {"https://zentra.example/api/zentra/", "https://zentra.example:444/up/1", false},
        {"https://zentra.example:8443/api/", "https://zentra.example/up/1", false},
        {"https://zentra.example:8443/api/", "https://zentra.example:8443/up/1", true},
        {"https://zentra.example/api/zentra/", "https://zentra.example:x443/up/1", false},
        {"https://[::1]:5000/api/zentra/", "https://[::1]:5001/up/1", false},
        {"https://[::1]:5000/api/zentra/", "https://[::1]:5000/up/1", true},
        {"https://zentra.example/api/zentra/", "http://zentra.example/up/1", false},
        {"https://zentra.example/api/zentra/", "https://evil.example/up/1", false},
        {"https://zentra.example/api/zentra/", "https://zentra.example.evil.example/", false},
        {"https://zentra.example/api/zentra/", "https://zentra.example@evil.example/", false},
        {"https://zentra.example/api/zentra/", "file:///etc/passwd", false},
        {"https://zentra.example/api/zentra/", "upload/1", false},
        {"https://127.0.0.1:5000/api/zentra/", "https://127.0.0.1:5001/upload/1", false},
        {"https://127.0.0.1:5000/api/zentra/", "https://127.0.0.1:5000/upload/1", true},
        {"http://127.0.0.1:5000/api/zentra/", "http://127.0.0.1:5000/upload/1", true},
        {"http://127.0.0.1:5000/api/zentra/", "http://10.0.0.1:5000/upload/1", false},
    };
    for (const TrustCase& c : cases) {
        client.m_baseUrl = c.base;
        EXPECT_EQ(c.trusted, client.IsTrustedServiceUrl(c.address)) << c.base << " " << c.address;
    }
}

TEST_F(OndoTest, APathNamesItsAccountAndPointsRequestsAtItsApi)
{
    // No request goes out: the base address is set as Connect would.
    client.m_baseUrl = "https://zentra.example/api/zentra/";
    client.SetUser("u", "secret-pw");
    addAccount(3, "shop", "https://zentra.example/api/account/3/");
    addAccount(7, "acme", "https://zentra.example/api/account/7/");
    addAccount(9, "gone", "https://zentra.example/api/account/9/", "suspended");
    addAccount(11, "far", "https://elsewhere.example/api/");

    wxString path = "/acme/dir/x.html";
    EXPECT_EQ(7, client.GetSlugIdFromPath(-1, path));
    EXPECT_EQ("/dir/x.html", path);
    EXPECT_EQ("https://u:secret-pw@zentra.example/api/account/7/", client.m_url);

    path = "/acme";
    EXPECT_EQ(7, client.GetSlugIdFromPath(-1, path));
    EXPECT_EQ("/", path);

    path = "/nobody/x";
    EXPECT_EQ(OND_NOVALIDSLUGID, client.GetSlugIdFromPath(-1, path));
    EXPECT_EQ("/nobody/x", path);
    EXPECT_EQ(3, client.GetSlugIdFromPath(3, path));
    EXPECT_EQ("/nobody/x", path);

    path = "/gone/x";
    EXPECT_EQ(OND_SUSPENDED, client.GetSlugIdFromPath(-1, path));

    // An API address away from the service's host is not taken.
    const wxString before = client.m_url;
    path = "/far/x";
    EXPECT_EQ(OND_NOVALIDSLUGID, client.GetSlugIdFromPath(-1, path));
    EXPECT_EQ(before, client.m_url);
}

TEST_F(OndoTest, PermissionsByApplicationAndPath)
{
    struct PermissionCase {
        const char* app;
        OND_PERMISSION permission;
        const char* path;
        bool allowed;
    };
    const PermissionCase cases[] = {
        {"QV", OND_PERM_CHANGE, "a", true},         {"Other", OND_PERM_WRITE, "/a", false},
        {"Other", OND_PERM_WRITE, "a", false},      {"Other", OND_PERM_WRITE, "/ab", true},
        {"Other", OND_PERM_WRITE, "/ab/", true},    {"Other", OND_PERM_CHANGE, "/ab", false},
        {"Other", OND_PERM_CHANGE, "/a/b", true},   {"Other", OND_PERM_READ, "/a", true},
        {"Other", OND_PERM_READ, "no-slash", false}};
    for (const PermissionCase& c : cases) {
        Ondo one;
        one.SetFtpWorker(nullptr, c.app);
        EXPECT_EQ(c.allowed, one.OperationIsAllowed(c.permission, 0, c.path))
            << c.app << " " << c.path;
    }
}

TEST_F(OndoTest, StatesWhileConnectingAndConnected)
{
    client.SetState(ONDS_CONNECTING);
    client.SetState(ONDS_MANIFEST_SENT);
    EXPECT_EQ(ONDS_CONNECTING, client.GetState());
    client.SetState(ONDS_READY);
    EXPECT_EQ(ONDS_READY, client.GetState());
    const bool connected[] = {false, false, true, true, true, true, false, true};
    for (int state = 0; state <= 7; ++state) {
        client.SetState(static_cast<OND_CLIENT_STATE>(state));
        EXPECT_EQ(connected[state], client.IsConnected()) << state;
    }
}

TEST_F(OndoTest, RefusedConnectsAndSends)
{
    EXPECT_EQ(OND_NOCALLBACKS, client.Connect("https://zentra.example/", 0));
    EXPECT_TRUE(client.m_baseUrl.empty());

    withCallbacks();
    client.SetState(ONDS_CONNECTED);
    EXPECT_EQ(OND_TRANSACTIONINPROGRESS, client.Connect("https://zentra.example/", 0));
    EXPECT_EQ("https://zentra.example/", client.m_baseUrl);
    EXPECT_EQ("--head", client.m_switches);

    client.SetState(ONDS_IDLE);
    EXPECT_EQ(OND_EMPTYURL, client.Connect("", 0));

    // Without a request address nothing is sent, and the owner hears why.
    client.m_url.clear();
    EXPECT_EQ(OND_EMPTYURL, client.SendMsgBuffer("{}", 100, ONDS_IDLE, 0, "", 1, 0));
    ASSERT_FALSE(g_connect.empty());
    EXPECT_EQ(OND_NOTCONNECTED, g_connect.back().kind);
    EXPECT_EQ("Not Connected, invalid URL.", g_connect.back().text);

    client.m_url = "https://zentra.example/";
    EXPECT_EQ(OND_NOACTIONURL, client.SendMsgBuffer("{}", 4242, ONDS_IDLE, 0, "", 1, 0));
    EXPECT_EQ("No url for message id 4242 in action-map.", g_connect.back().text);
    EXPECT_EQ(OND_EMPTYMESSAGE, client.SendMsgBuffer("", 100, ONDS_IDLE, 0, "", 1, 0));
}

TEST_F(OndoTest, ReportsAndLogsNeverCarryThePassword)
{
    client.SetUser("me", "s3cret:pw");
    EXPECT_EQ("ok *** and ***", client.RedactSecrets("ok s3cret:pw and s3cret%3Apw"));
    EXPECT_EQ("{\"user_account\":{\"password\":\"***\",\"x\":1}}",
              client.RedactSecrets("{\"user_account\":{\"password\":\"a\\\"b\",\"x\":1}}"));
    EXPECT_EQ("Account ID is not set.", Ondo::GetErrorText(OND_NOSLUGID));
    EXPECT_EQ("No error description available.", Ondo::GetErrorText(-99));
    EXPECT_EQ("1.0.3034", Ondo::GetVersionString());
}

// A failure without message id goes to HandleErrorMsg on the worker thread:
// entries of its error list that are no object are left out, not read.
TEST_F(OndoTest, ErrorRepliesSkipEntriesThatAreNoObject)
{
    withCallbacks();
    Json::Value response(Json::objectValue);
    response["status"] = "failed";
    Json::Value& errors = response["errors"];
    errors.append(1);
    errors.append("two");
    errors.append(Json::Value(Json::arrayValue));
    Json::Value error(Json::objectValue);
    error["error_code"] = "210004";
    error["error_description"] = "Wrong password.";
    errors.append(error);

    EXPECT_TRUE(client.HandleErrorMsg(3, response));
    ASSERT_EQ(g_connect.size(), 1u);
    EXPECT_EQ(g_connect[0].kind, 4);
    EXPECT_EQ(g_connect[0].text, "210004 - Wrong password.\n");
}

} // namespace
