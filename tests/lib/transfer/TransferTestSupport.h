#pragma once
// Helpers shared by the transfer engine tests: a fixture with the trace log
// open on a capturing log target, a small worker thread that completes jobs
// (or holds them until released or told to end), an engine that starts such
// workers, an event handler that records what reaches it, and waits on
// conditions that fail a test only when something hangs.

#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "TestSupport.h"
#include "TraceSystem.h"
#include "ftpWorkerThreadPool.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/thread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace transfertest {

// Generous: only a hang should ever reach it.
constexpr std::chrono::seconds kHangLimit{60};

// Polls cond until it holds; false only when kHangLimit passes. The
// function runs on the calling thread between polls (for example to process
// pending events).
inline bool waitUntil(const std::function<bool()>& cond, const std::function<void()>& between = {})
{
    const auto end = std::chrono::steady_clock::now() + kHangLimit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (between)
            between();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A wx log target keeping every record.
class CaptureLog : public wxLog {
public:
    std::vector<std::string> texts()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_texts;
    }
    bool contains(const std::string& part)
    {
        for (const auto& t : texts())
            if (t.find(part) != std::string::npos)
                return true;
        return false;
    }
    size_t count(const std::string& part)
    {
        size_t n = 0;
        for (const auto& t : texts())
            if (t.find(part) != std::string::npos)
                ++n;
        return n;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_texts.clear();
    }

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_texts.emplace_back(msg.utf8_str().data());
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

// Every test runs with the trace log open (its lines land in `capture`) and
// leaves wx's logging as it found it.
class TraceFixture : public testing::Test {
protected:
    void SetUp() override
    {
        m_outer = wxLog::SetActiveTarget(&capture);
        m_level = wxLog::GetLogLevel();
        // A runtime may start a helper thread of its own with the first
        // thread of the process (the thread sanitizer does): have it running
        // before listing.
        std::thread([] {}).join();
        m_threads = qvtest::listedThreads();
        TraceSystem::GetInstance()->Init(false, nullptr, "Quorvel tests", wxString(), true, false,
                                         false, false);
    }
    // Call with every engine of the test gone.
    void TearDown() override
    {
        // The engines' destructors return once their workers have ended
        // completely: no test (and no process exit) overlaps the end of the
        // previous test's threads. A joined worker may stay listed for a
        // moment while the kernel ends it: only threads still running count.
        // (The pool's workers are named "transfer" and their slot's number.)
        const auto outlived = qvtest::threadsStillRunningSince(m_threads);
        EXPECT_TRUE(outlived.empty())
            << "a worker outlived its engine: " << qvtest::describe(outlived);
        TraceSystem::ReleaseInstance();
        wxLog::FlushActive();
        wxLog::SetActiveTarget(m_outer);
        wxLog::SetVerbose(false);
        wxLog::SetLogLevel(m_level);
    }
    // Lines written by other threads wait in wx until the main thread
    // flushes them.
    bool logged(const std::string& part)
    {
        wxLog::FlushActive();
        return capture.contains(part);
    }

    CaptureLog capture;

private:
    wxLog* m_outer = nullptr;
    wxLogLevel m_level = wxLOG_Max;
    std::vector<qvtest::ListedThread> m_threads;
};

// What the test workers do, shared by all workers of one engine.
struct WorkerControl {
    std::mutex lock;
    std::condition_variable changed;

    // Workers that never take a job nor wait on the semaphore: they only keep
    // their slots (idle) until they are told to end. For tests of the queue.
    bool passive = false;
    // Running jobs wait until release(), until they are cancelled or the
    // worker is told to end, or until the thread is deleted. With
    // ignoreEndRequest only release() and the thread's deletion count.
    bool holdJobs = false;
    bool ignoreEndRequest = false;
    bool released = false;
    // No worker thread can be created.
    bool failCreate = false;
    // Idle passes before a worker ends by itself.
    int maxIdle = 20;
    // A worker that ends by itself first waits at this gate until it opens.
    bool gateExit = false;
    bool exitGateOpen = false;
    bool atExitGate = false;

    std::vector<size_t> started;   // job numbers, in the order workers started them
    std::vector<size_t> holding;   // jobs announced started and transferring, now held
    std::vector<size_t> completed; // job numbers set to StateCompleted
    std::vector<size_t> finishedOnSlot;
    int threadsCreated = 0;
    int threadsEnded = 0;
    int privateDone = 0; // private (delete-after-run) jobs run and deleted

    void release()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            released = true;
        }
        changed.notify_all();
    }
    bool isHolding(size_t jobNumber)
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(holding.begin(), holding.end(), jobNumber) != holding.end();
    }
    template <typename F>
    auto read(F f)
    {
        std::lock_guard<std::mutex> guard(lock);
        return f();
    }
};

class TestWorker : public ThreadPoolWorker {
public:
    TestWorker(ThreadPoolMsg* slot, ThreadExitCallback onExit, void* exitData,
               WorkerControl& control)
        : ThreadPoolWorker(slot, onExit, exitData), m_control(control)
    {
        std::lock_guard<std::mutex> guard(m_control.lock);
        ++m_control.threadsCreated;
    }

protected:
    ExitCode Serve() override
    {
        ThreadPool* pool = m_poolMsg->GetPool();
        int idle = 0;
        while (idle < m_control.maxIdle || m_control.passive) {
            if (m_control.passive) {
                // Leaves the semaphore alone, so that tests can count posts.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (mustStop())
                    return nullptr;
                continue;
            }
            m_poolMsg->setBuzy(false);
            ++idle;
            pool->GetSemaphore().WaitTimeout(20);
            if (mustStop())
                return nullptr;
            bool fromPrivateList = false;
            while (ftpWorkerMsg* job = TakeJob(&fromPrivateList, nullptr)) {
                idle = 0;
                m_poolMsg->setBuzy(true);
                run(job);
                // Once it is no longer current, a client may delete a job at
                // any moment: read what is needed first.
                const bool privateJob = job->deleteAfterRun;
                SetCurrentJob(nullptr);
                if (privateJob) {
                    pool->GetEngine()->RemoveJobFromMap(job->jobNumber, job);
                    delete job;
                    std::lock_guard<std::mutex> guard(m_control.lock);
                    ++m_control.privateDone;
                }
                if (mustStop())
                    return nullptr;
            }
        }
        m_poolMsg->setMustEnd();
        if (m_control.gateExit) {
            std::unique_lock<std::mutex> guard(m_control.lock);
            m_control.atExitGate = true;
            m_control.changed.notify_all();
            m_control.changed.wait(guard, [this] { return m_control.exitGateOpen; });
        }
        return nullptr;
    }

    void OnExit() override
    {
        {
            std::lock_guard<std::mutex> guard(m_control.lock);
            ++m_control.threadsEnded;
        }
        m_control.changed.notify_all();
        ThreadPoolWorker::OnExit();
    }

private:
    bool mustStop() { return m_poolMsg->mustEnd() || TestDestroy(); }

    void run(ftpWorkerMsg* job)
    {
        if (job->task == TaskResetConnection)
            return;
        if (job->confirm == ConfirmSkip) {
            job->setState(StateSkipped);
            return;
        }
        {
            std::lock_guard<std::mutex> guard(m_control.lock);
            m_control.started.push_back(job->jobNumber);
        }
        m_control.changed.notify_all();
        job->setState(StateStarted);
        job->setState(StateTransferring);
        if (m_control.holdJobs) {
            std::unique_lock<std::mutex> guard(m_control.lock);
            m_control.holding.push_back(job->jobNumber);
            m_control.changed.notify_all();
            while (!m_control.released) {
                if (TestDestroy())
                    return;
                if (!m_control.ignoreEndRequest && m_poolMsg->mustEnd())
                    return;
                if (!m_control.ignoreEndRequest && job->state.load() == StateCancelled)
                    break;
                m_control.changed.wait_for(guard, std::chrono::milliseconds(5));
            }
        }
        const StateType state = job->state.load();
        if (state == StateCancelled || state == StatePaused)
            return;
        job->setState(StateCompleted);
        {
            std::lock_guard<std::mutex> guard(m_control.lock);
            m_control.completed.push_back(job->jobNumber);
            m_control.finishedOnSlot.push_back(m_poolMsg->getId());
        }
        m_control.changed.notify_all();
    }

    WorkerControl& m_control;
};

class TestEngine : public FtpWorkerEngine {
public:
    explicit TestEngine(WorkerControl& control) : m_control(control) {}
    ~TestEngine() override { ReleaseThreads(false); }

    ThreadPoolWorker* CreateWorkerThread(ThreadPoolMsg* slot, ThreadExitCallback onExit,
                                         void* exitData) override
    {
        if (m_control.failCreate)
            return nullptr;
        return new TestWorker(slot, onExit, exitData, m_control);
    }

private:
    WorkerControl& m_control;
};

// Records the engine's events; processed only when the test asks.
class RecordingHandler : public wxEvtHandler {
public:
    struct Seen {
        wxEventType type;
        int id;
        int jobNumber;
        long state;
        void* clientData;
    };

    RecordingHandler()
    {
        Bind(twEVT_WORKER_STATUS, &RecordingHandler::onEvent, this);
        Bind(twEVT_WORKER_PROGRESS, &RecordingHandler::onEvent, this);
    }
    // Handles every queued event (wx handles one per ProcessPendingEvents).
    void processAll()
    {
        while (HasPendingEvents())
            ProcessPendingEvents();
    }
    // Whether an event waits to be processed.
    bool HasPendingEvents()
    {
        wxCriticalSectionLocker guard(m_pendingEventsLock);
        return m_pendingEvents && !m_pendingEvents->IsEmpty();
    }

    std::vector<Seen> seen;

private:
    void onEvent(wxThreadEvent& event)
    {
        seen.push_back({event.GetEventType(), event.GetId(), event.GetInt(), event.GetExtraLong(),
                        event.GetPayload<ftpWorkerMsg*>()});
    }
};

// A completion-callback record, thread-safe.
struct CallbackLog {
    std::mutex lock;
    std::vector<std::pair<size_t, StateType>> calls; // job number, state when called
    FtpWorkerEngine* engine = nullptr;

    static void callback(size_t jobNumber, void* data)
    {
        auto* self = static_cast<CallbackLog*>(data);
        StateType state = static_cast<StateType>(-1);
        if (self->engine)
            if (ftpWorkerMsg* job = self->engine->GetMsgByNumber(jobNumber))
                state = job->state.load();
        std::lock_guard<std::mutex> guard(self->lock);
        self->calls.emplace_back(jobNumber, state);
    }
    std::vector<std::pair<size_t, StateType>> snapshot()
    {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
};

// A new job record for the engine.
inline ftpWorkerMsg* newJob(size_t number, int serverId = -1, TaskType task = TaskPutBuffer,
                            ConfirmType confirm = ConfirmNone)
{
    auto* job = new ftpWorkerMsg(number, nullptr, FtpOptPassive);
    job->task = task;
    job->serverId = serverId;
    job->confirm = confirm;
    job->protocol = ProtocolHttp;
    return job;
}

} // namespace transfertest
