// The user's control over running HTTP jobs at awkward moments, against the
// hostile server: a cancel or a pause while libcurl is still connecting, a
// pause between the request and its reply, a resume just after the job
// ended, and jobs cleaned up while a worker holds them.

#include "HttpTransferFixture.h"
#include "ftpWorkerThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace httptest;
using peers::HostileServer;

class JobControl : public HttpTransfer {
protected:
    void SetUp() override
    {
        HttpTransfer::SetUp();
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(qvtest::writeFile(source.file("page.html"), "<p>page</p>"));
    }
    // The states announced for the job from the index on.
    std::vector<StateType> seenFrom(size_t number, size_t index)
    {
        JobWatch::Outcome outcome;
        watch->snapshot(number, &outcome);
        return std::vector<StateType>(outcome.seen.begin() +
                                          static_cast<long>(std::min(index, outcome.seen.size())),
                                      outcome.seen.end());
    }

    HostileServer server;
    qvtest::TempDir source;
};

// Counts the lines of the log that mention the job being queued.
size_t queuedLines(const std::string& log, size_t number)
{
    const std::string needle = "Insert/Update job " + std::to_string(number) + " ";
    size_t count = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1))
        ++count;
    return count;
}

// ---------------------------------------------------------------------------
// While connecting

TEST_F(JobControl, CancelWhileConnectingWinsOverTheSecondTry)
{
    // libcurl looks at the job between its connect attempts only about once
    // a second: a cancel a moment before the connect time-out meets the
    // time-out first.
    engine->transferLimits.connectTimeoutSec = 1;
    ftpWorkerMsg* job = newJob(TaskPutFile, ProtocolHttp, local(server.stallPort()) + "/folder/");
    job->localPath = wxString::FromUTF8(source.file("page.html"));
    job->remoteName = "page.html";
    job->serverId = 41; // a second try would be allowed
    engine->AddJob(job, true, false);
    const size_t number = job->jobNumber;
    ASSERT_TRUE(watch->waitState(number, StateStarted));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine->CancelJob(number, true);
    waitForQuiet();

    bool parked = false;
    ASSERT_EQ(job, engine->GetMsgByNumber(number, &parked));
    EXPECT_TRUE(parked) << "the cancelled job stays given up";
    EXPECT_EQ(StateCancelled, job->state.load());
    EXPECT_EQ(42, job->resultCode);
    EXPECT_EQ(1u, queuedLines(logged(), number)) << "queued once, never again";
    EXPECT_EQ(std::string::npos, logged().find("Threads-per-server list update: server 41"));
}

TEST_F(JobControl, PauseWhileConnectingWaitsForTheUser)
{
    engine->transferLimits.connectTimeoutSec = 1;
    ftpWorkerMsg* job = newJob(TaskPutBuffer, ProtocolHttp, local(server.stallPort()) + "/folder/");
    job->remoteName = "form.txt";
    job->text = "text";
    job->serverId = 42;
    engine->AddJob(job, true, false);
    const size_t number = job->jobNumber;
    ASSERT_TRUE(watch->waitState(number, StateStarted));
    JobWatch::Outcome before;
    watch->snapshot(number, &before);
    ASSERT_TRUE(engine->PauseJob(number));
    // The connect times out while the job is paused.
    waitForQuiet();
    EXPECT_EQ(StatePaused, job->state.load());
    EXPECT_FALSE(engine->pool->IsActiveJob(number));
    for (StateType seen : seenFrom(number, before.seen.size()))
        EXPECT_EQ(StatePaused, seen) << "it did not start again by itself";

    // The user's resume runs it again.
    ASSERT_TRUE(engine->ResumeJob(number));
    ASSERT_TRUE(watch->waitState(number, StateQueued));
    JobWatch::Outcome outcome;
    ASSERT_TRUE(watch->waitFinal(number, &outcome));
    EXPECT_EQ(StateFailed, outcome.state);
    EXPECT_EQ(28, outcome.resultCode);
}

// ---------------------------------------------------------------------------
// Between the request and its reply

TEST_F(JobControl, AReplyThatComesWhileTheJobIsPausedWaitsForTheResume)
{
    ftpWorkerMsg* job =
        postJob(ProtocolHttp, local(server.port()) + "/hold/reply", "message", "held");
    engine->AddJob(job, true, false);
    const size_t number = job->jobNumber;
    const std::string name = "Job " + std::to_string(number);
    ASSERT_TRUE(waitUntil([&] { return server.count("POST /hold/reply") == 1; }));
    ASSERT_TRUE(engine->PauseJob(number));
    ASSERT_TRUE(waitUntil([&] {
        return logged().find(name + " stands still until it is resumed.") != std::string::npos;
    }));

    // The server answers the paused job: its worker holds the reply's body.
    ASSERT_TRUE(server.get("/_release?name=reply"));
    ASSERT_TRUE(waitUntil([&] {
        return logged().find(name + ": its data waits for the resume.") != std::string::npos ||
               !engine->pool->IsActiveJob(number);
    }));
    EXPECT_EQ(StatePaused, job->state.load());
    EXPECT_TRUE(engine->pool->IsActiveJob(number)) << "the job keeps its place";

    ASSERT_TRUE(engine->ResumeJob(number));
    JobWatch::Outcome outcome;
    ASSERT_TRUE(watch->waitFinal(number, &outcome));
    EXPECT_EQ(StateCompleted, outcome.state) << outcome.text;
    EXPECT_EQ("held and stored", utf8(outcome.text));
    EXPECT_EQ(1u, server.count("POST /hold/reply")) << "sent once";
}

// ---------------------------------------------------------------------------
// Just after the end

TEST_F(JobControl, ResumeRightAfterTheEndChangesNothing)
{
    // The completion callback runs on the worker, which still holds the job.
    struct Resumer {
        FtpWorkerEngine* engine;
        std::atomic<int> resumed{-1};
        std::atomic<bool> held{false};
        static void callback(size_t number, void* data)
        {
            auto* self = static_cast<Resumer*>(data);
            ftpWorkerMsg* job = self->engine->GetMsgByNumber(number);
            if (!job || job->state.load() < StateCompleted || self->resumed.load() != -1)
                return;
            self->held = self->engine->pool->IsActiveJob(number);
            self->resumed = self->engine->ResumeJob(number) ? 1 : 0;
        }
    } resumer{engine.get()};
    ftpWorkerMsg* job = postJob(ProtocolHttp, local(server.port()) + "/echo", "message", "{}");
    job->callback = &Resumer::callback;
    job->userData = &resumer;
    engine->AddJob(job, true, false);
    const size_t number = job->jobNumber;
    ASSERT_TRUE(waitUntil([&] { return resumer.resumed.load() != -1; }));
    waitForQuiet();
    EXPECT_TRUE(resumer.held.load()) << "the resume came while the worker held the job";
    EXPECT_EQ(0, resumer.resumed.load());
    EXPECT_EQ(StateCompleted, job->state.load()) << "not active for ever";
    EXPECT_FALSE(engine->pool->IsActiveJob(number));
    EXPECT_EQ(1u, server.count("POST /echo"));
}

// ---------------------------------------------------------------------------
// Cleaned up while held

TEST_F(JobControl, JobCleanedUpWhileAWorkerHoldsItCanStillBeStopped)
{
    struct Case {
        const char* name;
        bool pause; // paused before the clean-up; else cancelled after it
    };
    for (const Case& c : {Case{"paused", true}, Case{"running", false}}) {
        const std::string gate = c.pause ? "paused" : "running";
        ftpWorkerMsg* job =
            newJob(TaskPutBuffer, ProtocolHttp, local(server.port()) + "/hold/" + gate + "/");
        job->remoteName = "big.txt";
        job->text = wxString('b', 4 * 1024 * 1024);
        job->options |= FtpOptUtf8;
        engine->AddJob(job, true, false);
        const size_t number = job->jobNumber;
        ASSERT_TRUE(watch->waitState(number, StateTransferring)) << c.name;
        if (c.pause) {
            ASSERT_TRUE(engine->PauseJob(number));
        }
        EXPECT_FALSE(engine->SafeCleanUp(number, false, false))
            << c.name << ": parked, a worker holds it";
        if (!c.pause)
            engine->CancelJob(number, false);
        const bool letGo = waitUntil([&] { return !engine->pool->IsActiveJob(number); });
        EXPECT_TRUE(letGo) << c.name << ": the worker still holds the job";
        server.get("/_release?name=" + gate);
        if (!letGo)
            continue;
        engine->SafeCleanUp(999999, false, false);
        EXPECT_EQ(nullptr, engine->GetMsgByNumber(number)) << c.name << ": purged";
    }
}

} // namespace
