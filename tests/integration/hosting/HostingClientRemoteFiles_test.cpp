// The remote files of an account on the stand-in of the hosting service:
// listing, delete, move, make folder and requests the caller builds itself,
// with the feedback the owner gets and what happened in the store.

#include "HostingClientFixture.h"
#include "ONDRespHandler.h"

#include <json/json.h>

#include <filesystem>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using hostingtest::HostingClientTest;
using hostingtest::HostingStandIn;
using hostingtest::Report;

using hostingtest::parse;

class HostingRemoteFiles : public HostingClientTest {
protected:
    void SetUp() override
    {
        HostingClientTest::SetUp();
        site = standIn.accountFolder() + "/site";
        fs::create_directories(site + "/docs");
        fs::create_directories(site + "/old");
        qvtest::writeFile(site + "/a.txt", "first");
        qvtest::writeFile(site + "/docs/b.txt", "second");
        qvtest::writeFile(site + "/old/c.txt", "third");
    }
    // What became of a request: the job status report of its handled reply,
    // or the output report of its failure.
    Report outcome(OND_RESULTCODE job)
    {
        Report found{};
        EXPECT_TRUE(waitFor([&](const std::vector<Report>& all) {
            for (const Report& report : all)
                if (report.job == static_cast<size_t>(job) &&
                    (report.callback == 's' || (report.callback == 'o' && report.kind == 4))) {
                    found = report;
                    return true;
                }
            return false;
        })) << dump();
        return found;
    }
    // Entries of the stand-in's log for the remote-file requests.
    size_t remoteRequests() const
    {
        size_t count = 0;
        for (int id : {600000, 800000, 810000, 820000})
            count += standIn.requests(id).size();
        return count;
    }

    std::string site;
};

TEST_F(HostingRemoteFiles, ListingAFolderGivesTheReplyWithItsAccount)
{
    ASSERT_TRUE(signIn()) << dump();
    const OND_RESULTCODE job = client->GetDirListing(-1, "/acme/site", 5);
    ASSERT_GE(job, 0);
    const Report done = outcome(job);
    ASSERT_EQ('s', done.callback) << dump();
    EXPECT_EQ(ONDS_CONNECTED, done.kind);

    // The whole reply, compact, with the account of the request.
    const Json::Value reply = parse(done.text);
    EXPECT_EQ(ONDRespHandler::WriteCompact(reply), done.text);
    EXPECT_EQ(600100, reply["message_id"].asInt());
    EXPECT_EQ(HostingStandIn::kAccountId, reply["zentra_account"].asInt());
    ASSERT_EQ(3u, reply["files"].size()) << done.text;
    EXPECT_EQ("a.txt", reply["files"][0]["name"].asString());
    EXPECT_EQ("file", reply["files"][0]["type"].asString());
    EXPECT_EQ("docs", reply["files"][1]["name"].asString());
    EXPECT_EQ("dir", reply["files"][1]["type"].asString());

    // The slug left the path; the request went to the account's address.
    const auto sent = standIn.requests(600000);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("/api/account/7/files/list.json/", sent[0]["path"].asString());
    EXPECT_EQ("/site", sent[0]["message"]["path"].asString());
    EXPECT_EQ(HostingStandIn::kAccountId, sent[0]["message"]["zentra_account"].asInt());

    // A folder that is not there is the service's error, reported.
    const OND_RESULTCODE missing = client->GetDirListing(7, "/nothing/here", 6);
    ASSERT_GE(missing, 0);
    const Report failed = outcome(missing);
    EXPECT_EQ('o', failed.callback) << dump();
    EXPECT_EQ("404 - No such folder.", failed.text);
    EXPECT_EQ(ONDS_CONNECTED, client->GetState());
}

TEST_F(HostingRemoteFiles, AReplyThatRepeatsThePasswordJsonEscapedShowsItNowhere)
{
    // A password the service's JSON writer escapes: "\u00fc" and "\/".
    const std::string password = "Fr\xC3\xBChling/2024!";
    standIn.configure(
        R"({"password":"Fr\u00fchling/2024!","raw_reply":{"600000":)"
        R"("{\"response\":{\"message_id\":600100,\"status\":\"success\",\"files\":[],)"
        R"(\"note\":\"Fr\\u00fchling\\/2024! was your password\"}}"}})");
    client->Connect(wxString::FromUTF8(standIn.serviceUrl()),
                    wxString::FromUTF8(HostingStandIn::kUser), wxString::FromUTF8(password),
                    "basic", 0);
    ASSERT_TRUE(waitReport('c', 0)) << dump();
    const OND_RESULTCODE job = client->GetDirListing(-1, "/acme/site", 5);
    ASSERT_GE(job, 0);
    outcome(job);
    // The raw reply (output kind 14) and every other report.
    ASSERT_FALSE(reports('o', 14).empty());
    bool masked = false;
    for (const Report& report : reports()) {
        for (const std::string& form : {password, std::string("Fr\\u00fchling"),
                                        std::string("Fr\\u00FChling"), std::string("hling")})
            EXPECT_EQ(std::string::npos, report.text.find(form)) << report.text;
        masked = masked || report.text.find("*** was your password") != std::string::npos;
    }
    EXPECT_TRUE(masked) << dump();
}

// One change of the remote tree: the request, and either the feedback the
// owner gets (its exact text) or the service's error, and the store after.
struct Change {
    const char* name;
    std::function<OND_RESULTCODE(Ondo&)> request;
    char callback; // 's' handled, 'o' the service's error
    const char* text;
    std::vector<const char*> present; // below the site folder, after
    std::vector<const char*> absent;
};

void PrintTo(const Change& change, std::ostream* out)
{
    *out << change.name;
}

class RemoteChanges : public HostingRemoteFiles, public testing::WithParamInterface<Change> {};

TEST_P(RemoteChanges, GiveTheirFeedbackAndChangeTheStore)
{
    const Change& change = GetParam();
    ASSERT_TRUE(signIn()) << dump();
    const OND_RESULTCODE job = change.request(*client);
    ASSERT_GE(job, 0) << dump();
    const Report done = outcome(job);
    EXPECT_EQ(change.callback, done.callback) << dump();
    EXPECT_EQ(change.text, done.text);
    if (done.callback == 's') {
        EXPECT_EQ(ONDS_CONNECTED, done.kind);
    }
    for (const char* path : change.present)
        EXPECT_TRUE(fs::exists(site + "/" + path)) << path;
    for (const char* path : change.absent)
        EXPECT_FALSE(fs::exists(site + "/" + path)) << path;
    EXPECT_EQ(ONDS_CONNECTED, client->GetState());
}

INSTANTIATE_TEST_SUITE_P(
    HostingClient, RemoteChanges,
    testing::Values(
        Change{"deleteFile",
               [](Ondo& c) { return c.Delete(7, "/site/a.txt", false, 1); },
               's',
               "{\"action\":\"delete\",\"path\":\"/site/a.txt\",\"zentra_account\":7}\n",
               {"docs/b.txt"},
               {"a.txt"}},
        Change{"deleteFolderBySlug",
               [](Ondo& c) { return c.Delete(-1, "/acme/site/old", true, 1); },
               's',
               "{\"action\":\"delete\",\"path\":\"/site/old\",\"zentra_account\":7}\n",
               {"a.txt"},
               {"old"}},
        Change{"deleteFullFolderNotRecursive",
               [](Ondo& c) { return c.Delete(7, "/site/old", false, 1); },
               'o',
               "409 - The folder is not empty.",
               {"old/c.txt"},
               {}},
        Change{"deleteMissing",
               [](Ondo& c) { return c.Delete(7, "/site/none.txt", false, 1); },
               'o',
               "404 - No such file or folder.",
               {"a.txt"},
               {}},
        Change{"moveFile",
               [](Ondo& c) { return c.Move(7, "/site/a.txt", "/site/docs/a2.txt", 1); },
               's',
               "{\"action\":\"move\",\"new_path\":\"/site/docs/a2.txt\",\"path\":\"/site/"
               "a.txt\",\"zentra_account\":7}\n",
               {"docs/a2.txt"},
               {"a.txt"}},
        Change{"moveBySlug",
               [](Ondo& c) { return c.Move(-1, "/acme/site/old", "/acme/site/older", 1); },
               's',
               "{\"action\":\"move\",\"new_path\":\"/site/older\",\"path\":\"/site/old\","
               "\"zentra_account\":7}\n",
               {"older/c.txt"},
               {"old"}},
        Change{"moveOntoATakenPath",
               [](Ondo& c) { return c.Move(7, "/site/a.txt", "/site/docs/b.txt", 1); },
               'o',
               "409 - The new path is taken.",
               {"a.txt", "docs/b.txt"},
               {}},
        Change{"makeFoldersRecursively",
               [](Ondo& c) { return c.MkDir(7, "/site/new/deeper", true, "755", 1); },
               's',
               "{\"action\":\"mkdir\",\"mode\":\"755\",\"path\":\"/site/new/deeper\","
               "\"zentra_account\":7}\n",
               {"new/deeper"},
               {}},
        Change{"makeFolderWithoutItsParent",
               [](Ondo& c) { return c.MkDir(7, "/site/x/y", false, "700", 1); },
               'o',
               "404 - The parent folder does not exist.",
               {},
               {"x"}},
        Change{"makeFolderOutsideTheAccount",
               [](Ondo& c) { return c.MkDir(7, "/site/../../escape", true, "700", 1); },
               'o',
               "9 - The path leaves the account.",
               {},
               {}}),
    [](const testing::TestParamInfo<Change>& param) { return std::string(param.param.name); });

TEST_F(HostingRemoteFiles, AccountsThatCannotBeUsedAreRefusedBeforeSending)
{
    standIn.configure(
        "{\"accounts\":["
        "{\"id\":7,\"slug\":\"acme\",\"status\":\"active\",\"api_url\":\"{base}/api/account/7/\"},"
        "{\"id\":9,\"slug\":\"paused\",\"status\":\"suspended\","
        "\"api_url\":\"{base}/api/account/9/\"},"
        "{\"id\":10,\"slug\":\"elsewhere\",\"status\":\"active\","
        "\"api_url\":\"https://198.51.100.7/api/account/10/\"},"
        "{\"id\":11,\"slug\":\"nowhere\",\"status\":\"active\",\"api_url\":\"\"}]}");
    ASSERT_TRUE(signIn()) << dump();
    const size_t before = remoteRequests();

    // A suspended account: its own code for a listing, "no account" for
    // the changes.
    EXPECT_EQ(OND_SUSPENDED, client->GetDirListing(-1, "/paused/site", 1));
    EXPECT_EQ(OND_NOVALIDSLUGID, client->Delete(-1, "/paused/site/a.txt", false, 1));
    EXPECT_EQ(OND_NOVALIDSLUGID, client->MkDir(-1, "/paused/site/n", false, "755", 1));
    EXPECT_EQ(OND_NOVALIDSLUGID, client->Move(-1, "/paused/a", "/paused/b", 1));
    // An unknown slug, and an account whose address is not the service's
    // (it would receive the credentials).
    EXPECT_EQ(OND_NOVALIDSLUGID, client->GetDirListing(-1, "/unknown/site", 1));
    EXPECT_EQ(OND_NOVALIDSLUGID, client->Delete(-1, "/elsewhere/site/a.txt", false, 1));
    // An account without an address leaves nowhere to send to.
    EXPECT_EQ(OND_EMPTYURL, client->GetDirListing(-1, "/nowhere/site", 1));
    ASSERT_FALSE(reports('c', OND_NOTCONNECTED).empty()) << dump();
    EXPECT_EQ("Not Connected, invalid URL.", reports('c', OND_NOTCONNECTED)[0].text);
    EXPECT_EQ(before, remoteRequests()) << standIn.logText();

    // The account that can be used still is.
    const OND_RESULTCODE job = client->GetDirListing(-1, "/acme/site", 1);
    ASSERT_GE(job, 0);
    EXPECT_EQ('s', outcome(job).callback) << dump();
}

TEST_F(HostingRemoteFiles, PassthroughRepliesGoToTheOwnerAsTheyCame)
{
    ASSERT_TRUE(signIn()) << dump();
    // A listing points the client at the account's address first: a
    // passthrough goes wherever the client sends its requests.
    const OND_RESULTCODE listing = client->GetDirListing(-1, "/acme/site", 1);
    ASSERT_GE(listing, 0);
    const Report listed = outcome(listing);
    ASSERT_EQ('s', listed.callback) << dump();
    // The service wants its session back in every request.
    const std::string session = parse(listed.text)["session_id"].asString();
    ASSERT_FALSE(session.empty()) << listed.text;

    // A request of a known id, built from the caller's members: its reply
    // reaches the output callback unhandled.
    const OND_RESULTCODE job =
        client->PassthroughCommand(7, OND_MSG_DIR_LISTING, "{\"path\":\"/site/docs\"}", 21);
    ASSERT_GE(job, 0);
    Report reply{};
    ASSERT_TRUE(waitJobReport('o', 2, static_cast<size_t>(job), &reply)) << dump();
    const Json::Value response = parse(reply.text)["response"];
    EXPECT_EQ(600100, response["message_id"].asInt());
    ASSERT_EQ(1u, response["files"].size()) << reply.text;
    EXPECT_EQ("b.txt", response["files"][0]["name"].asString());
    EXPECT_FALSE(response.isMember("zentra_account")); // no handler added it
    const auto sent = standIn.requests(600000);
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("/site/docs", sent[1]["message"]["path"].asString());
    EXPECT_EQ(7, sent[1]["message"]["zentra_account"].asInt());
    EXPECT_EQ("QV", sent[1]["message"]["application_id"].asString());

    // A text the caller built whole, for an id a handler would take.
    const OND_RESULTCODE deleted = client->PassthroughCommand(
        OND_MSG_DELETE,
        "{\"application_id\":\"QV\",\"message_id\":800000,\"message_version\":1,\"path\":\"/site/"
        "a.txt\",\"recursive\":0,\"session_id\":\"" +
            session + "\",\"zentra_account\":7}",
        22);
    ASSERT_GE(deleted, 0);
    ASSERT_TRUE(waitJobReport('o', 2, static_cast<size_t>(deleted), &reply)) << dump();
    EXPECT_EQ(800100, parse(reply.text)["response"]["message_id"].asInt());
    EXPECT_FALSE(fs::exists(site + "/a.txt"));

    // Neither went through a handler: the only handled reply since the
    // sign-in is the listing's.
    for (const Report& report : reports()) {
        if (report.callback == 's' && report.kind == ONDS_CONNECTED) {
            EXPECT_EQ(static_cast<size_t>(listing), report.job) << dump();
        }
    }

    // Refused before sending: a text that is no JSON, and an id without an
    // action.
    const size_t before = standIn.log().size();
    EXPECT_EQ(OND_EMPTYMESSAGE, client->PassthroughCommand(7, OND_MSG_DIR_LISTING, "{broken", 23));
    EXPECT_EQ(OND_NOACTIONURL, client->PassthroughCommand(7, 999000, "{\"path\":\"/site\"}", 24));
    ASSERT_FALSE(reports('c', 5).empty()) << dump();
    EXPECT_EQ("No url for message id 999000 in action-map.", reports('c', 5)[0].text);
    EXPECT_EQ(before, standIn.log().size());
}

} // namespace
