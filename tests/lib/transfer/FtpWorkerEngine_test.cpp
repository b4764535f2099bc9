#include "EngineFixture.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using namespace transfertest;

namespace {

// Whether another thread could take the engine's lock right now.
bool lockIsFree(FtpWorkerEngine& engine)
{
    bool free = false;
    std::thread probe([&] {
        free = engine.engineMutex.TryLock();
        if (free)
            engine.engineMutex.Unlock();
    });
    probe.join();
    return free;
}

struct LockProbe {
    FtpWorkerEngine* engine = nullptr;
    std::vector<std::pair<StateType, bool>> calls; // state, lock was free

    static void callback(size_t jobNumber, void* data)
    {
        auto* self = static_cast<LockProbe*>(data);
        ftpWorkerMsg* job = self->engine->GetMsgByNumber(jobNumber);
        self->calls.emplace_back(job ? job->state.load() : static_cast<StateType>(-1),
                                 lockIsFree(*self->engine));
    }
};

} // namespace

TEST_F(Engine, AddJobRenumbersATakenNumberWithTheNextFreeOne)
{
    start();
    ftpWorkerMsg* first = newJob(0);
    ftpWorkerMsg* second = newJob(1);
    engine->AddJob(first, true, false);
    engine->AddJob(second, true, false);

    // The engine's counter still stands at 0: both 0 and 1 are taken.
    ftpWorkerMsg* third = newJob(1);
    engine->AddJob(third, true, false);
    EXPECT_EQ(2u, third->jobNumber);
    EXPECT_EQ(3u, engine->nextJobNumber.load());
    EXPECT_EQ(third, engine->GetMsgByNumber(2));
    EXPECT_EQ(second, engine->GetMsgByNumber(1));

    ftpWorkerMsg* fourth = newJob(77);
    engine->AddJob(fourth, true, true);
    EXPECT_EQ(77u, fourth->jobNumber) << "a free number is kept";
    EXPECT_EQ(3, engine->pool->GetJobQueueCount(false, -1)) << "map only: not queued";
}

TEST_F(Engine, QueueingAnnouncesQueuedOnlyAfterTheLockIsReleased)
{
    start();
    LockProbe probe;
    probe.engine = engine.get();
    RecordingHandler handler;

    ftpWorkerMsg* job = newJob(engine->nextJobNumber++);
    job->eventHandler = &handler;
    job->callback = &LockProbe::callback;
    job->userData = &probe;
    {
        EngineLocker outer(engine->engineMutex);
        engine->AddJob(job, false, false);
        EXPECT_TRUE(probe.calls.empty()) << "nothing may run under the caller's lock";
        EXPECT_FALSE(handler.HasPendingEvents());
    }
    ASSERT_EQ(1u, probe.calls.size());
    EXPECT_EQ(StateQueued, probe.calls[0].first);
    EXPECT_TRUE(probe.calls[0].second) << "the callback ran with the engine's lock free";
    handler.processAll();
    ASSERT_EQ(1u, handler.seen.size());
    EXPECT_EQ(twEVT_WORKER_STATUS, handler.seen[0].type);
    EXPECT_EQ(StateQueued, handler.seen[0].state);

    // The same for a pause and a resume.
    probe.calls.clear();
    EXPECT_TRUE(engine->PauseJob(job->jobNumber));
    EXPECT_TRUE(engine->ResumeJob(job->jobNumber));
    ASSERT_EQ(2u, probe.calls.size());
    EXPECT_EQ(StateQueued, probe.calls[1].first);
    EXPECT_TRUE(probe.calls[0].second);
    EXPECT_TRUE(probe.calls[1].second);
}

TEST_F(Engine, CallbackMayCallBackIntoTheEngine)
{
    start();
    struct Reentry {
        FtpWorkerEngine* engine;
        int calls = 0;
        static void callback(size_t jobNumber, void* data)
        {
            auto* self = static_cast<Reentry*>(data);
            ++self->calls;
            // Cancelling from the callback of the queued announcement.
            self->engine->CancelJob(jobNumber, true);
        }
    } reentry{engine.get()};
    ftpWorkerMsg* job = newJob(engine->nextJobNumber++);
    job->callback = &Reentry::callback;
    job->userData = &reentry;
    const size_t number = job->jobNumber;
    engine->AddJob(job, true, false);
    EXPECT_EQ(1, reentry.calls) << "the cancellation itself is not announced";
    EXPECT_EQ(0, engine->pool->GetJobQueueCount(false, -1));
    // Cleaned up while its own announcement ran: parked, then purged.
    bool parked = false;
    ASSERT_NE(nullptr, engine->GetMsgByNumber(number, &parked));
    EXPECT_TRUE(parked);
    EXPECT_TRUE(engine->SafeCleanUp(123456, false, false));
    EXPECT_EQ(nullptr, engine->GetMsgByNumber(number));
}

TEST_F(Engine, SafeCleanUpDeletesOrHandsTheRecordBack)
{
    start();
    ftpWorkerMsg* deleted = add();
    ftpWorkerMsg* kept = add();
    const size_t keptNumber = kept->jobNumber;

    EXPECT_TRUE(engine->SafeCleanUp(deleted->jobNumber, false, false));
    EXPECT_TRUE(engine->SafeCleanUp(keptNumber, true, false));
    EXPECT_EQ(nullptr, engine->GetMsgByNumber(keptNumber));
    EXPECT_EQ(keptNumber, kept->jobNumber) << "the record is alive and ours";
    delete kept;

    EXPECT_TRUE(engine->SafeCleanUp(12345, false, false)) << "unknown numbers are fine";
    EXPECT_TRUE(engine->jobs_map.empty());
}

TEST_F(Engine, JobCleanedUpFromItsOwnCallbackIsParkedThenPurged)
{
    start(false);
    struct SelfCleaner {
        FtpWorkerEngine* engine;
        std::atomic<int> result{-1};
        std::atomic<bool> wasParked{false};
        static void callback(size_t jobNumber, void* data)
        {
            auto* self = static_cast<SelfCleaner*>(data);
            ftpWorkerMsg* job = self->engine->GetMsgByNumber(jobNumber);
            if (!job || job->state.load() != StateCompleted)
                return;
            const bool cleaned = self->engine->SafeCleanUp(jobNumber, false, false);
            bool parked = false;
            self->wasParked = self->engine->GetMsgByNumber(jobNumber, &parked) != nullptr && parked;
            self->result = cleaned ? 1 : 0; // last: the test reads the rest once it is set
        }
    } cleaner{engine.get()};

    engine->nextJobNumber = 10; // 0 would mean "no job" to ExistsClientIDInQueue
    ftpWorkerMsg* job = newJob(engine->nextJobNumber++);
    job->callback = &SelfCleaner::callback;
    job->userData = &cleaner;
    const size_t number = job->jobNumber;
    engine->AddJob(job, true, false);

    ASSERT_TRUE(waitUntil([&] { return cleaner.result.load() != -1; }));
    EXPECT_EQ(0, cleaner.result.load()) << "the worker still held the job";
    EXPECT_TRUE(cleaner.wasParked.load());
    ASSERT_TRUE(waitUntil([&] { return !engine->pool->IsActiveJob(number); }));
    EXPECT_NE(nullptr, engine->GetMsgByNumber(number))
        << "parked jobs stay in the map until purged";
    EXPECT_EQ(0u, engine->SearchJobQonClientId(0)) << "a parked job no longer counts";
    EXPECT_TRUE(engine->ExistsClientIDInQueue(0, 0));
    EXPECT_FALSE(engine->ExistsClientIDInQueue(0, number));
    engine->CancelJob(number, false);
    EXPECT_TRUE(logged("Tried to cancel job " + std::to_string(number) +
                       ", but the job could not be found in the jobs_map."))
        << "a parked job counts as gone";

    // Any later clean-up purges it once the worker let go.
    EXPECT_TRUE(engine->SafeCleanUp(999999, false, false));
    EXPECT_EQ(nullptr, engine->GetMsgByNumber(number));
    EXPECT_TRUE(engine->parkedJobs.empty());
}

TEST_F(Engine, HandingBackAParkedJobKeepsItFromThePurge)
{
    start(false);
    control.holdJobs = true;
    ftpWorkerMsg* held = add();
    const size_t heldNumber = held->jobNumber;
    ASSERT_TRUE(waitUntil([&] { return control.isHolding(heldNumber); }));

    EXPECT_FALSE(engine->SafeCleanUp(heldNumber, false, false));
    // The caller owns the record now; the purge must not delete it.
    EXPECT_TRUE(engine->SafeCleanUp(heldNumber, true, false));
    EXPECT_TRUE(engine->parkedJobs.empty());
    EXPECT_EQ(nullptr, engine->GetMsgByNumber(heldNumber));
    control.release();
    ASSERT_TRUE(waitUntil([&] { return !engine->pool->IsActiveJob(heldNumber); }));
    EXPECT_TRUE(engine->SafeCleanUp(424242, false, false));
    EXPECT_EQ(StateCompleted, held->state.load());
    delete held;
}

TEST_F(Engine, RestoreBringsAParkedJobBack)
{
    start(false);
    control.holdJobs = true;
    ftpWorkerMsg* job = add();
    const size_t number = job->jobNumber;
    ASSERT_TRUE(waitUntil([&] { return control.isHolding(number); }));
    EXPECT_FALSE(engine->SafeCleanUp(number, false, false));
    bool parked = false;
    ASSERT_NE(nullptr, engine->GetMsgByNumber(number, &parked));
    EXPECT_TRUE(parked);

    EXPECT_TRUE(engine->SafeRestoreJob(number));
    EXPECT_TRUE(logged("Restored job " + std::to_string(number) + " to the jobs map."));
    ASSERT_NE(nullptr, engine->GetMsgByNumber(number, &parked));
    EXPECT_FALSE(parked);
    EXPECT_TRUE(engine->SafeRestoreJob(number));

    EXPECT_FALSE(engine->SafeRestoreJob(5555));
    EXPECT_TRUE(logged("Could not restored job 5555 to jobs-map. To-be-deleted queue size: 0."));
    control.release();
}

TEST_F(Engine, CleanUpFollowsTheStatusEvent)
{
    start();
    ftpWorkerMsg* job = add();
    const size_t number = job->jobNumber;
    wxThreadEvent event(twEVT_WORKER_STATUS, 0);
    event.SetInt(static_cast<int>(number));
    event.SetExtraLong(StateStarted);
    engine->CleanUp(number, event);
    EXPECT_NE(nullptr, engine->GetMsgByNumber(number));
    EXPECT_TRUE(logged("Cleaning up job " + std::to_string(number)));

    for (StateType final : {StateCompleted, StateFailed, StateCancelled, StateSkipped}) {
        const size_t other = add()->jobNumber;
        event.SetExtraLong(final);
        engine->CleanUp(other, event);
        EXPECT_EQ(nullptr, engine->GetMsgByNumber(other)) << final;
    }
    EXPECT_EQ(1u, engine->jobs_map.size());
}

TEST_F(Engine, RemoveJobFromMapLeavesAnotherRecordOfTheSameNumber)
{
    start();
    ftpWorkerMsg* real = add();
    ftpWorkerMsg privateJob(real->jobNumber, nullptr, FtpOptPassive);
    engine->RemoveJobFromMap(real->jobNumber, &privateJob);
    EXPECT_EQ(real, engine->GetMsgByNumber(real->jobNumber));
    engine->RemoveJobFromMap(real->jobNumber);
    EXPECT_EQ(nullptr, engine->GetMsgByNumber(real->jobNumber));
    delete real;
}

TEST_F(Engine, StatisticsByStateAndTask)
{
    start();
    FtpInfo info;
    info.queuedCount = 99;
    EXPECT_TRUE(engine->GetInfoQ(&info, false));
    EXPECT_FALSE(info.valid) << "no jobs";

    auto jobIn = [&](StateType state, TaskType task) {
        ftpWorkerMsg* job = add();
        engine->RemoveFromQ(job->jobNumber);
        job->state = state;
        job->task = task;
        return job;
    };
    jobIn(StateQueued, TaskPutFile);
    jobIn(StatePaused, TaskPutFile);
    jobIn(StateCompleted, TaskPutFile);
    jobIn(StateFailed, TaskPutFile);
    jobIn(StateCancelled, TaskPutFile);
    jobIn(StateSkipped, TaskPutFile);
    ftpWorkerMsg* upload = jobIn(StateTransferring, TaskPutFile);
    upload->bytesDone = 1000.7;
    upload->bytesTotal = 4000.2;
    upload->elapsedMs = 2000;
    ftpWorkerMsg* download = jobIn(StateTransferring, TaskGetFile);
    download->bytesDone = 300;
    download->bytesTotal = 600;
    download->elapsedMs = 1000;
    ftpWorkerMsg* attachment = jobIn(StateStarted, TaskPost);
    attachment->options |= FtpOptAttachmentToFile;
    attachment->bytesDone = 10;
    attachment->bytesTotal = 20;
    jobIn(StateStarted, TaskPost);
    jobIn(StateStarted, TaskList);
    ftpWorkerMsg* reset = jobIn(StateStarted, TaskResetConnection);
    ftpWorkerMsg* asking = jobIn(StateStarted, TaskGetFile);
    asking->confirm = ConfirmAsk;
    asking->conflictStatus = 3;
    jobIn(StateStarted, TaskMakeFolder);

    EXPECT_TRUE(engine->GetInfoQ(&info, false));
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(14u, info.jobCount);
    EXPECT_EQ(1u, info.queuedCount);
    EXPECT_EQ(2u, info.pausedCount) << "a job waiting for the user counts as paused";
    EXPECT_EQ(1u, info.completedCount);
    EXPECT_EQ(3u, info.failedCount);
    EXPECT_EQ(6u, info.activeCount);
    EXPECT_EQ(1000u, info.uploadBytesDone);
    EXPECT_EQ(4000u, info.uploadBytesTotal);
    EXPECT_DOUBLE_EQ(500.35, info.uploadSpeed);
    EXPECT_EQ(310u, info.downloadBytesDone);
    EXPECT_EQ(620u, info.downloadBytesTotal);
    EXPECT_DOUBLE_EQ(300.0, info.downloadSpeed);

    // Reset jobs belong to the worker that runs them, never to the map.
    engine->RemoveJobFromMap(reset->jobNumber, reset);
    delete reset;
}

TEST_F(Engine, ThrottledStatisticsRefreshAtMostEvery200Milliseconds)
{
    start();
    add();
    FtpInfo info;
    info.lastRefresh = wxDateTime::UNow() + wxTimeSpan::Hours(1); // "just refreshed"
    info.queuedCount = 42;
    EXPECT_FALSE(engine->GetInfoQ(&info, true));
    EXPECT_EQ(42u, info.queuedCount) << "left as it was";

    info.lastRefresh = wxDateTime::UNow() - wxTimeSpan::Hours(1);
    EXPECT_TRUE(engine->GetInfoQ(&info, true));
    EXPECT_EQ(1u, info.queuedCount);

    FtpInfo fresh; // never refreshed
    EXPECT_TRUE(fresh.needsRefresh(200));
    EXPECT_TRUE(fresh.lastRefresh.IsValid());
}

TEST_F(Engine, ManyWorkersManyJobsAndAConcurrentObserver)
{
    // Several workers, jobs of several servers that clean themselves up
    // from their callbacks, and the owner's thread reading statistics all
    // the while: nothing may be lost, hang or race.
    control.maxIdle = 1000;
    start(false);
    engine->SetMaxThreadNumber(4);
    engine->SetThreadNumber(2, 1);

    struct Cleaner {
        FtpWorkerEngine* engine;
        std::mutex lock;
        std::set<size_t> finished;
        static void callback(size_t jobNumber, void* data)
        {
            auto* self = static_cast<Cleaner*>(data);
            ftpWorkerMsg* job = self->engine->GetMsgByNumber(jobNumber);
            if (job && job->state.load() >= StateCompleted) {
                self->engine->SafeCleanUp(jobNumber, false, false);
                std::lock_guard<std::mutex> guard(self->lock);
                self->finished.insert(jobNumber);
            }
        }
        size_t count()
        {
            std::lock_guard<std::mutex> guard(lock);
            return finished.size();
        }
    } cleaner{engine.get(), {}, {}};

    constexpr int kJobs = 120;
    for (int i = 0; i < kJobs; ++i) {
        ftpWorkerMsg* job = newJob(engine->nextJobNumber++, i % 3, TaskPutBuffer,
                                   i % 10 == 0 ? ConfirmSkip : ConfirmNone);
        job->callback = &Cleaner::callback;
        job->userData = &cleaner;
        engine->AddJob(job, true, false);
    }
    FtpInfo info;
    ASSERT_TRUE(waitUntil([&] { return cleaner.count() == static_cast<size_t>(kJobs); },
                          [&] {
                              engine->GetInfoQ(&info, false);
                              engine->GetActiveJobCount();
                          }));
    ASSERT_TRUE(waitUntil([&] { return engine->GetActiveJobCount() == 0; }));
    engine->SafeCleanUp(1u << 30, false, false);
    EXPECT_TRUE(engine->jobs_map.empty());
    EXPECT_EQ(kJobs - kJobs / 10,
              static_cast<int>(control.read([&] { return control.completed.size(); })));
    EXPECT_LE(engine->pool->GetThreadCount(), 4u);
}

TEST_F(Engine, AskConfirmEventReachesTheDerivedClientsHandler)
{
    struct AskingClient : FtpWorkerEngine {
        std::vector<int> asked;
        void OnAskConfirm(wxThreadEvent& event) override { asked.push_back(event.GetInt()); }
    } client;
    auto* event = new wxThreadEvent(twEVT_WORKER_ASKCONFIRM, 0);
    event->SetInt(31);
    wxQueueEvent(&client, event);
    EXPECT_TRUE(client.asked.empty()) << "queued, handled when the owner processes events";
    client.ProcessPendingEvents();
    EXPECT_EQ((std::vector<int>{31}), client.asked);

    // The engine itself ignores the question.
    FtpWorkerEngine plain;
    auto* ignored = new wxThreadEvent(twEVT_WORKER_ASKCONFIRM, 0);
    ignored->SetInt(32);
    wxQueueEvent(&plain, ignored);
    plain.ProcessPendingEvents();
    EXPECT_FALSE(plain.NeedsConfirmation(nullptr));
}
