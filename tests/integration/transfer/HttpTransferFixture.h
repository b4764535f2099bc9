#pragma once
// What the engine's HTTP tests share: a real FtpWorkerEngine with its worker
// threads and libcurl, jobs aimed at the loopback peers, and waits that fail
// a test only when something hangs.

#include "FtpWorkerEngine.h"
#include "PostParameters.h"
#include "TestSupport.h"
#include "TraceSystem.h"
#include "TransferPeers.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

using peers::JobWatch;

using qvtest::CaptureLog;

using qvtest::utf8;

using qvtest::formEncode;

inline std::string patternBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

inline bool waitUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class HttpTransfer : public testing::Test {
protected:
    void SetUp() override
    {
        // A runtime may start a helper thread of its own with the first
        // thread of the process (the thread sanitizer does): have it running
        // before listing.
        std::thread([] {}).join();
        m_threads = qvtest::listedThreads();
        m_outer = wxLog::SetActiveTarget(&m_log);
        TraceSystem::GetInstance()->Init(false, nullptr, "Quorvel tests", wxString(), true, false,
                                         false, false);
        engine = std::make_unique<FtpWorkerEngine>();
        watch = std::make_unique<JobWatch>(*engine);
    }
    void TearDown() override
    {
        engine.reset();
        // The engine's destructor returns once its workers have ended
        // completely, so that the process may end right after it.
        const auto outlived = qvtest::threadsStillRunningSince(m_threads);
        EXPECT_TRUE(outlived.empty())
            << "a worker outlived the engine: " << qvtest::describe(outlived);
        TraceSystem::ReleaseInstance();
        wxLog::FlushActive();
        wxLog::SetActiveTarget(m_outer);
    }

    ftpWorkerMsg* newJob(TaskType task, EFtpWorkerProtocols protocol, const std::string& url)
    {
        auto* job = new ftpWorkerMsg(engine->nextJobNumber++, nullptr, FtpOptPassive);
        job->task = task;
        job->protocol = protocol;
        job->confirm = ConfirmNone;
        // Upload addresses name a folder (the record makes them end with
        // "/"); a POST goes to the address as it is.
        if (task == TaskPost)
            job->remoteUrl = wxString::FromUTF8(url);
        else
            job->setRemoteUrl(wxString::FromUTF8(url));
        watch->watch(job);
        return job;
    }
    // Queues the job and waits for its end.
    JobWatch::Outcome run(ftpWorkerMsg* job)
    {
        engine->AddJob(job, true, false);
        const size_t number = job->jobNumber;
        JobWatch::Outcome outcome;
        EXPECT_TRUE(watch->waitFinal(number, &outcome)) << "job " << number << " never ended";
        return outcome;
    }
    ftpWorkerMsg* postJob(EFtpWorkerProtocols protocol, const std::string& url,
                          const std::string& field, const std::string& value)
    {
        ftpWorkerMsg* job = newJob(TaskPost, protocol, url);
        job->postParameters = new CPostParametersList;
        job->postParameters->AddParameter(wxString::FromUTF8(field), value);
        return job;
    }
    // Waits until no worker works and nothing is queued: a second try of a
    // failed job would have run by then.
    void waitForQuiet()
    {
        ASSERT_TRUE(waitUntil([&] {
            return engine->GetActiveJobCount() == 0 && engine->GetJobQueueCount(false) == 0;
        }));
    }
    std::string logged()
    {
        wxLog::FlushActive();
        return m_log.all();
    }

    std::unique_ptr<FtpWorkerEngine> engine;
    std::unique_ptr<JobWatch> watch;

private:
    CaptureLog m_log;
    wxLog* m_outer = nullptr;
    std::vector<qvtest::ListedThread> m_threads;
};

inline std::string local(int port, const char* scheme = "http")
{
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
}

} // namespace httptest
