// The stand-in of the hosting service answers the transfer engine's own POST
// the way the hosting client expects, over HTTPS with the test CA, and keeps
// a log the tests can read back without a password in it.

#include "FtpWorkerEngine.h"
#include "HostingStandIn.h"
#include "PostParameters.h"
#include "TraceSystem.h"
#include "TransferPeers.h"
#include "ftpWorkerCmdBase.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

using peers::HostingStandIn;
using peers::JobWatch;

class HostingStandInTest : public testing::Test {
protected:
    void SetUp() override
    {
        TraceSystem::GetInstance()->Init(false, nullptr, "Quorvel tests", wxString(), true, false,
                                         false, false);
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
                           const std::string& password)
    {
        const wxString url = "https://" +
                             ftpWorkerCmdBase::UrlEncodeCredential(HostingStandIn::kUser) + ":" +
                             ftpWorkerCmdBase::UrlEncodeCredential(wxString::FromUTF8(password)) +
                             "@127.0.0.1:" + wxString::Format("%d", standIn.port()) +
                             "/api/zentra/" + wxString::FromUTF8(path);
        auto* job = new ftpWorkerMsg(engine->nextJobNumber++, nullptr, FtpOptPassive);
        job->task = TaskPost;
        job->protocol = ProtocolHttps;
        job->confirm = ConfirmNone;
        job->switches = "--basic";
        job->setRemoteUrl(url);
        job->postParameters = new CPostParametersList;
        job->postParameters->AddParameter("message", message);
        watch->watch(job);
        engine->AddJob(job, true, false);
        JobWatch::Outcome outcome;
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
    bool manifestPath = false;
    for (const Json::Value& action : response["actions"])
        if (action["id"].asInt() == 200000)
            manifestPath = action["url"].asString() == "transaction/manifest.json";
    EXPECT_TRUE(manifestPath);

    const auto entries = standIn.requests(100);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("POST", entries[0]["method"].asString());
    EXPECT_EQ("/api/zentra/index.json/", entries[0]["path"].asString());
    EXPECT_EQ(HostingStandIn::kUser, entries[0]["user"].asString());
    EXPECT_EQ("QV", entries[0]["message"]["application_id"].asString());
    EXPECT_EQ("reply 100100", entries[0]["answer"].asString());
    EXPECT_EQ(std::string::npos, standIn.logText().find(HostingStandIn::kPassword));
}

TEST_F(HostingStandInTest, BadCredentialsGetTheConfiguredAnswer)
{
    const std::string info = "{\"message_id\":100000}";
    const JobWatch::Outcome error = post("user/info.json", info, "wrong");
    ASSERT_EQ(StateCompleted, error.state) << error.text;
    const Json::Value response = parse(error.text)["response"];
    EXPECT_FALSE(response.isMember("message_id"));
    EXPECT_EQ(401, response["errors"][0]["error_code"].asInt());

    standIn.configure("{\"bad_credentials\":\"html\"}");
    const JobWatch::Outcome html = post("user/info.json", info, "wrong");
    ASSERT_EQ(StateCompleted, html.state) << html.text;
    EXPECT_TRUE(html.text.StartsWith("<!DOCTYPE")) << html.text;
    EXPECT_EQ(std::string::npos, standIn.logText().find("wrong"));
}

} // namespace
