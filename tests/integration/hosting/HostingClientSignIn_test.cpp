// Signing in to the stand-in of the hosting service, and every way the
// sign-in can fail ending in its report instead of a hang.

#include "HostingClientFixture.h"
#include "ONDRespHandler.h"

#include <json/json.h>

#include <sstream>

namespace {

using hostingtest::HostingClientTest;
using hostingtest::HostingStandIn;

using hostingtest::parse;

TEST_F(HostingClientTest, SignInGivesTheCompactAccountsJson)
{
    ASSERT_TRUE(signIn()) << dump();
    const auto opened = reports('c', 0);
    ASSERT_EQ(1u, opened.size()) << dump();
    const std::string& text = opened[0].text;
    // Compact, members in name order, a line feed at the end: written again
    // the same way it is the same text.
    const Json::Value reply = parse(text);
    EXPECT_EQ(ONDRespHandler::WriteCompact(reply), text);
    ASSERT_TRUE(reply["zentra_accounts"].isArray());
    EXPECT_EQ(HostingStandIn::kAccountId, reply["zentra_accounts"][0]["id"].asInt());
    EXPECT_EQ("y", reply["zentra_accounts"][0]["forms_activated"].asString());
    EXPECT_EQ(ONDS_CONNECTED, client->GetState());
    EXPECT_TRUE(client->IsConnected());
    EXPECT_EQ(standIn.origin() + "/dashboard/", std::string(client->UrlMapGetKey("dashboard")));

    // The connect request went to index.json, the user information to the
    // path the connect reply announced, both with the credentials and the
    // supplement.
    const auto connect = standIn.requests(100);
    ASSERT_EQ(1u, connect.size());
    EXPECT_EQ("/api/zentra/index.json/", connect[0]["path"].asString());
    EXPECT_EQ(HostingStandIn::kUser, connect[0]["user"].asString());
    EXPECT_EQ("QV", connect[0]["message"]["application_id"].asString());
    EXPECT_EQ("0", connect[0]["message"]["is_appstore"].asString());
    const auto info = standIn.requests(100000);
    ASSERT_EQ(1u, info.size());
    EXPECT_EQ("/api/zentra/user/info.json/", info[0]["path"].asString());
    EXPECT_EQ("reply 100101", info[0]["answer"].asString());
    // The second request carries the session the first reply opened.
    EXPECT_FALSE(info[0]["message"]["session_id"].asString().empty());

    // Every request was reported with its address, credentials masked.
    bool masked = false;
    for (const auto& queued : reports('o', 13))
        masked = masked || queued.text.find("https://***:***@127.0.0.1:") == 0;
    EXPECT_TRUE(masked) << dump();
}

TEST_F(HostingClientTest, AccountsThatAreNoListEndTheSignInWithoutAccounts)
{
    standIn.configure("{\"accounts_not_array\":true}");
    ASSERT_TRUE(signIn()) << dump();
    const Json::Value reply = parse(reports('c', 0)[0].text);
    EXPECT_FALSE(reply["zentra_accounts"].isArray());
    std::map<int, SAccountData> accounts;
    EXPECT_FALSE(client->SlugsMapGet(accounts));
}

// Each failure of the sign-in ends in its report: the callback and kind it
// reaches, and a piece of its text.
struct SignInFailure {
    const char* name;
    const char* config;
    char callback;
    int kind;
    const char* text;
};

class SignInFailures : public HostingClientTest,
                       public testing::WithParamInterface<SignInFailure> {};

TEST_P(SignInFailures, EndInTheirReport)
{
    const SignInFailure& failure = GetParam();
    standIn.configure(failure.config);
    const std::string password =
        std::string(failure.name).rfind("bad", 0) == 0 ? "not-the-password" : "";
    client->Connect(
        wxString::FromUTF8(standIn.serviceUrl()), wxString::FromUTF8(HostingStandIn::kUser),
        wxString::FromUTF8(password.empty() ? HostingStandIn::kPassword : password), "basic", 0);
    ASSERT_TRUE(waitReport(failure.callback, failure.kind)) << dump();
    const auto found = reports(failure.callback, failure.kind);
    EXPECT_NE(std::string::npos, found[0].text.find(failure.text)) << dump();
    EXPECT_TRUE(reports('c', 0).empty()) << dump();
    EXPECT_NE(ONDS_CONNECTED, client->GetState());
}

INSTANTIATE_TEST_SUITE_P(
    HostingClient, SignInFailures,
    testing::Values(SignInFailure{"badCredentialsAsError", "{}", 'c', 4,
                                  "401 - Invalid user name or password."},
                    SignInFailure{"badCredentialsAsHtml", "{\"bad_credentials\":\"html\"}", 'f', 5,
                                  "Server could not continue dialog, it sends: \n<!DOCTYPE html>"},
                    SignInFailure{"htmlPage", "{\"html\":{\"100000\":200}}", 'f', 5,
                                  "<html><head><title>Error</title>"},
                    SignInFailure{"htmlErrorStatus", "{\"html\":{\"100000\":503}}", 'o', 4, "503"},
                    SignInFailure{"serverError",
                                  "{\"errors\":{\"100000\":{\"error_code\":17,"
                                  "\"error_description\":\"Try later.\"}}}",
                                  'o', 4, "17 - Try later."},
                    SignInFailure{"droppedConnection", "{\"drop\":[\"100000\"]}", 'o', 4, ""}),
    [](const testing::TestParamInfo<SignInFailure>& param) {
        return std::string(param.param.name);
    });

TEST_F(HostingClientTest, ASilentServiceIsReportedAsATimeOutOnce)
{
    // The stand-in sits on the answer longer than the client waits.
    standIn.configure("{\"delay\":{\"100000\":40}}");
    client->Connect(wxString::FromUTF8(standIn.serviceUrl()),
                    wxString::FromUTF8(HostingStandIn::kUser),
                    wxString::FromUTF8(HostingStandIn::kPassword), "basic", 0);
    ASSERT_TRUE(waitReport('f', 6)) << dump();
    EXPECT_EQ("Communication timeout, no network activity seen for 15 seconds.",
              reports('f', 6)[0].text);
    EXPECT_EQ(1u, reports('f', 6).size());
    EXPECT_TRUE(reports('c', 0).empty());
}

} // namespace
