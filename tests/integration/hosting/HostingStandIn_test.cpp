// The stand-in of the hosting service answers the transfer engine's own POST
// the way the hosting client expects, over HTTPS with the test CA, and keeps
// a log the tests can read back without a password in it.

#include "BlockingGet.h"
#include "FtpWorkerEngine.h"
#include "HostingStandIn.h"
#include "PostParameters.h"
#include "TraceSystem.h"
#include "TransferPeers.h"
#include "ftpWorkerCmdBase.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using peers::HostingStandIn;
using peers::JobWatch;

// Gives each test its own server, engine and job watch. post sends one message through the real
// engine and returns how the job ended; the tests then compare that with the server's log.
class HostingStandInTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The trace system is set up before the engine exists and released after the engine is
        // gone, so the engine does not run without it.
        TraceSystem::GetInstance()->Init(false, nullptr, "Quorvel tests", wxString(), true, false,
                                         false, false);
        // A fatal failure here ends SetUp and keeps the test body from running. TearDown still
        // runs, and resetting the empty engine pointer does nothing.
        ASSERT_TRUE(standIn.start(true));
        engine = std::make_unique<FtpWorkerEngine>();
        watch = std::make_unique<JobWatch>(*engine);
    }
    void TearDown() override
    {
        engine.reset();
        TraceSystem::ReleaseInstance();
    }

    // Posts message to path below the service address with the given
    // credentials and waits for the job's end.
    JobWatch::Outcome post(const std::string& path, const std::string& message,
                           const std::string& password, const std::string& api = "/api/zentra/")
    {
        // User and password are encoded one by one because the address uses ":" and "@" as
        // separators. The password contains both, and a raw "@" would end the credentials too
        // early.
        const wxString url =
            "https://" + ftpWorkerCmdBase::UrlEncodeCredential(HostingStandIn::kUser) + ":" +
            ftpWorkerCmdBase::UrlEncodeCredential(wxString::FromUTF8(password)) +
            "@127.0.0.1:" + wxString::Format("%d", standIn.port()) + wxString::FromUTF8(api + path);
        auto* job = new ftpWorkerMsg(engine->nextJobNumber++, nullptr, FtpOptPassive);
        job->task = TaskPost;
        job->protocol = ProtocolHttps;
        job->confirm = ConfirmNone;
        job->switches = "--basic";
        job->setRemoteUrl(url);
        job->postParameters = new CPostParametersList;
        job->postParameters->AddParameter("message", message);
        // The watch is set before the job is queued; the other way round, a job that ends quickly
        // could be over before anything waited for it.
        watch->watch(job);
        engine->AddJob(job, true, false);
        JobWatch::Outcome outcome;
        // EXPECT is used since a fatal assertion cannot stand in a function that returns a value.
        // After a time-out the caller gets the outcome as it stands and must check its state.
        EXPECT_TRUE(watch->waitFinal(job->jobNumber, &outcome)) << "the POST never ended";
        return outcome;
    }
    static Json::Value parse(const wxString& text)
    {
        Json::Value value;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::istringstream in(std::string(text.utf8_str()));
        EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << text;
        return value;
    }

    // Members are destroyed in reverse order, so the server, declared first, goes last.
    HostingStandIn standIn;
    std::unique_ptr<FtpWorkerEngine> engine;
    std::unique_ptr<JobWatch> watch;
};

TEST_F(HostingStandInTest, ConnectIsAnsweredWithTheActionMapAndLogged)
{
    const std::string connect = "{\"application_id\":\"QV\",\"message_id\":100,"
                                "\"message_version\":1}\n";
    const JobWatch::Outcome outcome = post("index.json", connect, HostingStandIn::kPassword);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text;

    const Json::Value reply = parse(outcome.text);
    const Json::Value& response = reply["response"];
    EXPECT_EQ(100100, response["message_id"].asInt());
    EXPECT_EQ("success", response["status"].asString());
    EXPECT_FALSE(response["session_id"].asString().empty());
    // Starts as false so that an action map without the entry 200000 fails too, not only one with
    // another address.
    bool manifestPath = false;
    for (const Json::Value& action : response["actions"])
        if (action["id"].asInt() == 200000)
            manifestPath = action["url"].asString() == "transaction/manifest.json";
    EXPECT_TRUE(manifestPath);

    const auto entries = standIn.requests(100);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("POST", entries[0]["method"].asString());
    // The address given to post ends in "index.json"; the logged path has a slash after it, and
    // this check pins that form.
    EXPECT_EQ("/api/zentra/index.json/", entries[0]["path"].asString());
    EXPECT_EQ(HostingStandIn::kUser, entries[0]["user"].asString());
    EXPECT_EQ("QV", entries[0]["message"]["application_id"].asString());
    EXPECT_EQ("reply 100100", entries[0]["answer"].asString());
    // The raw text is searched rather than chosen members, so the password is found in whatever
    // field it lands. JSON escapes none of its characters, so it would stand there unchanged.
    EXPECT_EQ(std::string::npos, standIn.logText().find(HostingStandIn::kPassword));
}

TEST_F(HostingStandInTest, BadCredentialsGetTheConfiguredAnswer)
{
    const std::string info = "{\"message_id\":100000}";
    const JobWatch::Outcome error = post("user/info.json", info, "wrong");
    // The job counts as completed although the login was refused: the transfer itself worked, and
    // the refusal is in the body of the reply.
    ASSERT_EQ(StateCompleted, error.state) << error.text;
    const Json::Value response = parse(error.text)["response"];
    // The refusal carries no message id, unlike the reply to a connect, so a client cannot rely on
    // finding one.
    EXPECT_FALSE(response.isMember("message_id"));
    EXPECT_EQ(401, response["errors"][0]["error_code"].asInt());

    // Takes effect with the next request, without a restart. The same wrong password now gets a
    // web page where the client expects JSON.
    standIn.configure("{\"bad_credentials\":\"html\"}");
    const JobWatch::Outcome html = post("user/info.json", info, "wrong");
    ASSERT_EQ(StateCompleted, html.state) << html.text;
    EXPECT_TRUE(html.text.StartsWith("<!DOCTYPE")) << html.text;
    EXPECT_EQ(std::string::npos, standIn.logText().find("wrong"));
}

// Manifests that break the protocol are refused, so a client that sends
// them fails its test: the session, "bytes_total", "last" and the batches of
// one transaction.
struct ManifestCase {
    const char* label;
    std::vector<std::string> members; // of each manifest in turn, after the envelope
    const char* answer;               // the log's answer to the last one
};

// GoogleTest finds this by the namespace of its argument, so it must stay beside ManifestCase.
// Without it a failing case would be shown as raw bytes instead of its label.
void PrintTo(const ManifestCase& c, std::ostream* out)
{
    *out << c.label;
}

// Each table row runs with a fresh fixture, so a transaction left open by one row cannot affect
// the next.
class ManifestChecks : public HostingStandInTest,
                       public testing::WithParamInterface<ManifestCase> {};

TEST_P(ManifestChecks, AnswerTheLastManifest)
{
    // The session id is known only once the server has answered a connect, so each case begins
    // with one.
    const JobWatch::Outcome connected =
        post("index.json", "{\"message_id\":100}", HostingStandIn::kPassword);
    const std::string session = parse(connected.text)["response"]["session_id"].asString();
    ASSERT_FALSE(session.empty()) << connected.text;
    for (const std::string& members : GetParam().members) {
        std::string message = "{\"message_id\":200000,\"zentra_account\":7" + members + "}";
        // Puts the real session id in place of the seven letters "SESSION". The search respects
        // case and so passes over the member name "session_id"; rows without a session or with
        // "0000" have no marker and go out unchanged.
        const size_t marker = message.find("SESSION");
        if (marker != std::string::npos)
            message.replace(marker, 7, session);
        // The outcome is not looked at here, because the verdict on a manifest is read from the
        // log below.
        post("transaction/manifest.json", message, HostingStandIn::kPassword, "/api/account/7/");
    }
    const auto manifests = standIn.requests(200000);
    // Makes sure each manifest was logged before the last one is taken; back() on an empty vector
    // would be undefined.
    ASSERT_EQ(GetParam().members.size(), manifests.size()) << standIn.logText();
    EXPECT_EQ(GetParam().answer, manifests.back()["answer"].asString()) << standIn.logText();
}

// The size of 5 is what the totals in the table count on: "5" for this file alone, "20" when it
// follows the fifteen.
const std::string kFile = "{\"id\":1,\"name\":\"a.txt\",\"path\":\"/\",\"type\":\"file\","
                          "\"size\":5,\"hash\":\"x\"}";
const std::string kSession = ",\"session_id\":\"SESSION\"";

// Fifteen files of one byte each, with ids 1 to 15 and names f0.txt to f14.txt. The table shows
// that this many may be followed by another batch, while a single file with last 0 is refused.
std::string fifteenFiles()
{
    std::string files;
    for (int i = 0; i < 15; ++i)
        files += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i + 1) + ",\"name\":\"f" +
                 std::to_string(i) +
                 ".txt\",\"path\":\"/\",\"type\":\"file\",\"size\":1,\"hash\":\"x\"}";
    return files;
}

// The members of one batch; total and last as JSON texts.
std::string batch(const std::string& total, const std::string& last, const std::string& files,
                  const std::string& session = kSession)
{
    // The values are inserted as they are, so the caller's quotes decide the JSON type: "\"5\""
    // becomes a text, "5" a number. The text starts with a comma because it follows the account
    // member, also when the session is empty.
    std::string members = session + ",\"bytes_total\":" + total + ",\"last\":" + last;
    // With no files the member is left out altogether rather than sent as an empty array.
    if (!files.empty())
        members += ",\"files\":[" + files + "]";
    return members;
}

// The refused rows vary the two accepted ones. In two batches the total is 15 * 1 + 5 = 20 and is
// repeated in both, so changing a file size or the number of files means changing these totals and
// the expected answers.
INSTANTIATE_TEST_SUITE_P(
    Table, ManifestChecks,
    testing::Values(
        ManifestCase{"in order", {batch("\"5\"", "1", kFile)}, "reply 200100"},
        ManifestCase{"in two batches",
                     {batch("\"20\"", "0", fifteenFiles()), batch("\"20\"", "1", kFile)},
                     "reply 200100"},
        ManifestCase{"without the session", {batch("\"5\"", "1", kFile, "")}, "unknown session"},
        ManifestCase{"with another session",
                     {batch("\"5\"", "1", kFile, ",\"session_id\":\"0000\"")},
                     "unknown session"},
        ManifestCase{"bytes_total as a number",
                     {batch("5", "1", kFile)},
                     "bad manifest: bytes_total is no decimal text"},
        ManifestCase{"last as a text",
                     {batch("\"5\"", "\"1\"", kFile)},
                     "bad manifest: last is neither 0 nor 1"},
        ManifestCase{"last 0 before the batch is full",
                     {batch("\"5\"", "0", kFile)},
                     "bad manifest: a batch of 1 items with last 0"},
        ManifestCase{"a total that is not the files'",
                     {batch("\"6\"", "1", kFile)},
                     "bad manifest: bytes_total 6 for files of 5 bytes"},
        ManifestCase{"another total in the next batch",
                     {batch("\"20\"", "0", fifteenFiles()), batch("\"21\"", "1", kFile)},
                     "bad manifest: bytes_total 21 after 20"},
        ManifestCase{"a batch after the last",
                     {batch("\"5\"", "1", kFile), batch("\"5\"", "1", "")},
                     "bad manifest: a batch after the last one"}));

} // namespace

namespace {

// A published form's files are served as a web server serves them: by the
// exact bytes of the decoded address, server scripts never shown.
TEST_F(HostingStandInTest, ServesAPublishedFormsFilesByTheirExactNames)
{
    // The file is put straight into the account's folder, with no upload before it. The bytes C3
    // A7 are what "%C3%A7" in the addresses below decodes to.
    const std::string folder = standIn.accountFolder() + "/Re\xC3\xA7u"; // "ç" composed
    std::filesystem::create_directories(folder + "/qvapp");
    ASSERT_TRUE(qvtest::writeFile(folder + "/Re\xC3\xA7u.html", "<form>page</form>"));
    ASSERT_TRUE(qvtest::writeFile(folder + "/qvapp/index.php", "<?php secret(); ?>"));

    struct Case {
        const char* path;
        long status;
        const char* body; // of a 200
    };
    // In the last address "%2E%2E" decodes to "..". Followed literally, it climbs from the form's
    // folder to the account and on to the store, then descends through 7 to the page of the first
    // case. The file exists, so the 404 shows that such steps are refused and not merely that
    // nothing was found.
    const Case cases[] = {
        {"/forms/acme/Re%C3%A7u/Re%C3%A7u.html", 200, "<form>page</form>"},
        // The same letters decomposed name another file.
        {"/forms/acme/Rec%CC%A7u/Rec%CC%A7u.html", 404, ""},
        {"/forms/acme/Re%C3%A7u/qvapp/index.php", 404, ""},
        {"/forms/other/Re%C3%A7u/Re%C3%A7u.html", 404, ""},
        {"/forms/acme/Re%C3%A7u/%2E%2E/%2E%2E/7/Re%C3%A7u/Re%C3%A7u.html", 404, ""},
    };
    for (const Case& c : cases) {
        BlockingGetRequest request;
        // Published forms lie outside the service path, so the address is built from the origin
        // and not from serviceUrl.
        request.url = standIn.origin() + c.path;
        const BlockingGetResult reply = blockingGet(request);
        // Neither check in the loop is fatal, so one wrong address does not hide the others; the
        // path in the message tells which it was.
        EXPECT_EQ(c.status, reply.status) << c.path;
        if (c.status == 200) {
            EXPECT_EQ(c.body, reply.body) << c.path;
        }
    }
}

} // namespace
