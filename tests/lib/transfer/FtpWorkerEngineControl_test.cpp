// The engine's control of jobs: cancelling, pausing and resuming queued and
// running jobs, one or all, and what each leaves alone.

#include "EngineFixture.h"

#include <atomic>
#include <mutex>
#include <thread>

using namespace transfertest;

TEST_F(Engine, CancelQueuedJobSilentlyAndLeaveFinishedOnesAlone)
{
    start();
    RecordingHandler handler;
    ftpWorkerMsg* queued = add(-1, ConfirmNone, &log);
    queued->eventHandler = &handler;
    ftpWorkerMsg* finished = add(-1, ConfirmNone, &log);
    finished->state = StateCompleted;
    const size_t queuedNumber = queued->jobNumber;
    log.calls.clear();

    engine->CancelJob(queuedNumber, false);
    EXPECT_EQ(StateCancelled, queued->state.load());
    EXPECT_TRUE(log.snapshot().empty());
    EXPECT_FALSE(handler.HasPendingEvents());
    EXPECT_EQ(1, engine->pool->GetJobQueueCount(false, -1));
    EXPECT_TRUE(logged("Canceled job " + std::to_string(queuedNumber) + " (previous state 1)"));

    engine->CancelJob(finished->jobNumber, true);
    EXPECT_EQ(StateCompleted, finished->state.load());
    EXPECT_EQ(finished, engine->GetMsgByNumber(finished->jobNumber))
        << "a finished job is not cleaned up";

    engine->CancelJob(777, false);
    EXPECT_TRUE(logged("Tried to cancel job 777, but the job could not be found in the jobs_map."));

    ftpWorkerMsg* cleaned = add();
    const size_t cleanedNumber = cleaned->jobNumber;
    engine->CancelJob(cleanedNumber, true);
    EXPECT_EQ(nullptr, engine->GetMsgByNumber(cleanedNumber));
}

TEST_F(Engine, CancelRunningJobStopsItsWorker)
{
    start(false);
    control.holdJobs = true;
    log.engine = engine.get();
    ftpWorkerMsg* job = add(-1, ConfirmNone, &log);
    const size_t number = job->jobNumber;
    // Queued, started, transferring: the worker now holds the job.
    ASSERT_TRUE(waitUntil([&] { return log.snapshot().size() == 3; }));
    ASSERT_TRUE(engine->pool->IsActiveJob(number));

    engine->CancelJob(number, true);
    ASSERT_TRUE(waitUntil([&] { return !engine->pool->IsActiveJob(number); }));
    EXPECT_TRUE(control.read([&] { return control.completed.empty(); }));
    for (const auto& [n, state] : log.snapshot())
        EXPECT_NE(StateCancelled, state) << "cancelling is not announced";
    // The record was parked while the worker held it and goes now.
    engine->SafeCleanUp(999, false, false);
    EXPECT_EQ(nullptr, engine->GetMsgByNumber(number));
}

TEST_F(Engine, JobCleanedUpWhileAWorkerHoldsItCanStillBeStopped)
{
    start(false);
    control.holdJobs = true;
    log.engine = engine.get();

    // Paused and then given up: nobody could resume it, so it is cancelled
    // (silently) and its worker lets go.
    ftpWorkerMsg* paused = add(-1, ConfirmNone, &log);
    const size_t pausedNumber = paused->jobNumber;
    ASSERT_TRUE(waitUntil([&] { return control.isHolding(pausedNumber); }));
    ASSERT_TRUE(engine->PauseJob(pausedNumber));
    log.calls.clear();
    EXPECT_FALSE(engine->SafeCleanUp(pausedNumber, false, false)) << "parked while held";
    EXPECT_EQ(StateCancelled, paused->state.load());
    EXPECT_TRUE(log.snapshot().empty()) << "the cancellation is not announced";
    ASSERT_TRUE(waitUntil([&] { return !engine->pool->IsActiveJob(pausedNumber); }));

    // Running and given up: a cancel still reaches it.
    ftpWorkerMsg* running = add(-1, ConfirmNone, &log);
    const size_t runningNumber = running->jobNumber;
    ASSERT_TRUE(waitUntil([&] { return control.isHolding(runningNumber); }));
    EXPECT_FALSE(engine->SafeCleanUp(runningNumber, false, false));
    EXPECT_EQ(StateTransferring, running->state.load())
        << "a running job goes on until it is cancelled";
    engine->CancelJob(runningNumber, false);
    EXPECT_EQ(StateCancelled, running->state.load());
    ASSERT_TRUE(waitUntil([&] { return !engine->pool->IsActiveJob(runningNumber); }));
    EXPECT_TRUE(control.read([&] { return control.completed.empty(); }));

    engine->SafeCleanUp(999999, false, false);
    EXPECT_EQ(nullptr, engine->GetMsgByNumber(pausedNumber));
    EXPECT_EQ(nullptr, engine->GetMsgByNumber(runningNumber));
}

TEST_F(Engine, ResumeOfARunningJobThatJustFinishedChangesNothing)
{
    start(false);
    control.holdJobs = true;
    ftpWorkerMsg* job = add();
    const size_t number = job->jobNumber;
    ASSERT_TRUE(waitUntil([&] { return control.isHolding(number); }));
    // The worker still holds the job it has just finished.
    job->state = StateCompleted;
    EXPECT_FALSE(engine->ResumeJob(number));
    EXPECT_EQ(StateCompleted, job->state.load());
    EXPECT_EQ(0, engine->pool->GetJobQueueCount(false, -1));
    control.release();
}

TEST_F(Engine, PauseAndResumeQueuedJobs)
{
    start();
    log.engine = engine.get();
    ftpWorkerMsg* job = add(-1, ConfirmNone, &log);
    const size_t number = job->jobNumber;

    EXPECT_TRUE(engine->PauseJob(number));
    EXPECT_EQ(StatePaused, job->state.load());
    EXPECT_EQ(0, engine->pool->GetJobQueueCount(false, -1));
    EXPECT_FALSE(engine->PauseJob(number)) << "already paused";
    EXPECT_TRUE(
        logged("Can't PAUSE job " + std::to_string(number) + " with state 0 and protocol 5."));

    log.calls.clear();
    EXPECT_TRUE(engine->ResumeJob(number));
    EXPECT_EQ(StateQueued, job->state.load());
    EXPECT_EQ(1, engine->pool->GetJobQueueCount(false, -1));
    EXPECT_EQ((std::vector<StateType>{StateQueued}), statesOf(log, number)) << "announced once";

    EXPECT_FALSE(engine->PauseJob(4242));
    EXPECT_TRUE(logged("Can't find job 4242."));
    EXPECT_FALSE(engine->ResumeJob(4242));
}

TEST_F(Engine, HostingServiceAndFinishedJobsCannotBePaused)
{
    start();
    ftpWorkerMsg* hosting = add();
    hosting->protocol = ProtocolZentra;
    EXPECT_FALSE(engine->PauseJob(hosting->jobNumber));
    EXPECT_EQ(StateQueued, hosting->state.load());

    for (StateType final : {StateCompleted, StateFailed, StateCancelled, StateSkipped}) {
        ftpWorkerMsg* job = add();
        job->state = final;
        EXPECT_FALSE(engine->PauseJob(job->jobNumber)) << final;
    }
}

TEST_F(Engine, ResumingAFinishedJobChangesNothing)
{
    start();
    log.engine = engine.get();
    for (StateType final : {StateCompleted, StateFailed, StateCancelled, StateSkipped}) {
        ftpWorkerMsg* job = add(-1, ConfirmNone, &log);
        engine->RemoveFromQ(job->jobNumber);
        job->state = final;
        log.calls.clear();
        EXPECT_FALSE(engine->ResumeJob(job->jobNumber)) << final;
        EXPECT_EQ(final, job->state.load());
        EXPECT_EQ(0, engine->pool->GetJobQueueCount(false, -1)) << final;
        EXPECT_TRUE(log.snapshot().empty()) << final << ": nothing announced";
    }
}

TEST_F(Engine, PauseAndResumeRunningJob)
{
    start(false);
    control.holdJobs = true;
    log.engine = engine.get();
    ftpWorkerMsg* job = add(-1, ConfirmNone, &log);
    const size_t number = job->jobNumber;
    ASSERT_TRUE(waitUntil([&] { return control.isHolding(number); }));

    EXPECT_TRUE(engine->PauseJob(number));
    EXPECT_EQ(StatePaused, job->state.load());
    EXPECT_TRUE(engine->ResumeJob(number));
    EXPECT_EQ(StateStarted, job->state.load()) << "the worker still holds it: not queued again";
    EXPECT_EQ(0, engine->pool->GetJobQueueCount(false, -1));

    control.release();
    // The state changes before its announcement reaches the callback.
    ASSERT_TRUE(waitUntil([&] {
        const auto states = statesOf(log, number);
        return !states.empty() && states.back() == StateCompleted;
    }));
    EXPECT_EQ(StateCompleted, job->state.load());
    EXPECT_GE(statesOf(log, number).size(), 5u);
}

TEST_F(Engine, APauseIsAnnouncedOnlyOnceTheBlockBeingWrittenHasLanded)
{
    // The test stands in for a worker that is writing a block of the job's
    // download when the user pauses the job: the announcement that tells
    // the user the job is paused comes after that block, so from then on
    // the job's file stands still.
    start();
    struct Watch {
        std::atomic<bool> landed{false};
        std::atomic<int> pausedAnnounced{0};
        std::atomic<int> pausedBeforeTheBlock{0};
        ftpWorkerMsg* job = nullptr;
        static void callback(size_t, void* data)
        {
            auto* self = static_cast<Watch*>(data);
            if (self->job->state.load() != StatePaused)
                return;
            ++self->pausedAnnounced;
            if (!self->landed.load())
                ++self->pausedBeforeTheBlock;
        }
    } watch;
    ftpWorkerMsg* job = add();
    watch.job = job;
    job->userData = &watch;
    job->callback = &Watch::callback;

    std::unique_lock<std::mutex> writing(job->DataGate());
    std::thread user([&] { EXPECT_TRUE(engine->PauseJob(job->jobNumber)); });
    ASSERT_TRUE(waitUntil([&] { return job->state.load() == StatePaused; }));
    watch.landed = true;
    writing.unlock();
    user.join();
    EXPECT_EQ(1, watch.pausedAnnounced.load());
    EXPECT_EQ(0, watch.pausedBeforeTheBlock.load());
    // The watch goes with this scope.
    engine->SilenceAllJobs();
}

TEST_F(Engine, PauseAllAndResumeAllCountTheirSuccesses)
{
    start();
    add();
    add();
    ftpWorkerMsg* done = add();
    engine->RemoveFromQ(done->jobNumber); // run and finished
    done->state = StateCompleted;
    ftpWorkerMsg* hosting = add();
    hosting->protocol = ProtocolZentra;

    EXPECT_EQ(2u, engine->PauseAllJobs(true));
    EXPECT_EQ(3u, engine->PauseAllJobs(false))
        << "every unfinished job, paused or not, but not the finished one";
    EXPECT_EQ(3, engine->pool->GetJobQueueCount(false, -1));
}

TEST_F(Engine, CancelAllCancelsAndDeletesEveryJob)
{
    start();
    std::vector<size_t> numbers;
    for (int i = 0; i < 3; ++i)
        numbers.push_back(add(-1, ConfirmNone, &log)->jobNumber);
    log.calls.clear();

    engine->CancelAllJobs();
    EXPECT_TRUE(engine->jobs_map.empty());
    EXPECT_EQ(0, engine->pool->GetJobQueueCount(false, -1));
    const auto calls = log.snapshot();
    ASSERT_EQ(3u, calls.size()) << "each cancellation is announced";
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(numbers[i], calls[i].first);
    EXPECT_EQ(1u, engine->pool->GetSlot(0)->PrivateJobCount())
        << "every worker closes its connection";

    EXPECT_TRUE(engine->IsCancelled());
    EXPECT_FALSE(engine->IsCancelled());
}

TEST_F(Engine, RefusedCancelAllChangesNothingButBlocksQueueingUntilAsked)
{
    start();
    struct Refuse {
        int asked = 0;
        static bool callback(void* data)
        {
            ++static_cast<Refuse*>(data)->asked;
            return false;
        }
    } refuse;
    engine->SetCancelAllCallback(&Refuse::callback, &refuse);
    ftpWorkerMsg* job = add();

    engine->CancelAllJobs();
    EXPECT_EQ(1, refuse.asked);
    EXPECT_EQ(StateQueued, job->state.load());
    EXPECT_EQ(1, engine->pool->GetJobQueueCount(false, -1));

    ftpWorkerMsg* later = newJob(engine->nextJobNumber++);
    engine->AddJob(later, true, true);
    EXPECT_FALSE(engine->AddJobToQ(later));
    EXPECT_EQ(1, engine->pool->GetJobQueueCount(false, -1));

    EXPECT_TRUE(engine->IsCancelled());
    EXPECT_TRUE(engine->AddJobToQ(later));
    EXPECT_EQ(2, engine->pool->GetJobQueueCount(false, -1));
}

TEST_F(Engine, IsCancelledKeepsTheFlagInsideNestedBatches)
{
    start();
    struct Case {
        int depth;
        bool keeps;
    };
    for (Case c : {Case{2, true}, Case{3, true}, Case{1, false}, Case{0, false}}) {
        engine->cancelAllPending = true;
        engine->loopDepth = c.depth;
        EXPECT_TRUE(engine->IsCancelled()) << c.depth;
        EXPECT_EQ(c.keeps, engine->IsCancelled()) << c.depth;
    }
    engine->loopDepth = 0;
    engine->cancelAllPending = false;
    EXPECT_FALSE(engine->IsCancelled());
}

TEST_F(Engine, EraseClientJobsByClientOrSubClient)
{
    start();
    auto addFor = [&](size_t client, int64_t subClient, StateType state) {
        ftpWorkerMsg* job = add();
        job->clientId = client;
        job->subClientId = subClient;
        job->state = state;
        return job->jobNumber;
    };
    const size_t a = addFor(5, 1, StateQueued);
    const size_t b = addFor(5, 2, StateCompleted);
    const size_t c = addFor(6, 1, StateFailed);
    const size_t d = addFor(6, 2, StateQueued);

    EXPECT_EQ(2u, engine->SearchJobQonClientId(5));
    EXPECT_TRUE(logged("Number of jobs with client_id '5': 2"));
    EXPECT_EQ(2u, engine->EraseClientJobs(5, -1));
    EXPECT_EQ(nullptr, engine->GetMsgByNumber(a));
    EXPECT_EQ(nullptr, engine->GetMsgByNumber(b));
    EXPECT_NE(nullptr, engine->GetMsgByNumber(c));

    // A sub-client id selects by it alone, whatever the client id.
    EXPECT_EQ(1u, engine->EraseClientJobs(999, 2));
    EXPECT_EQ(nullptr, engine->GetMsgByNumber(d));
    EXPECT_NE(nullptr, engine->GetMsgByNumber(c));
}

TEST_F(Engine, SilenceAllJobsStopsEveryAnnouncement)
{
    start();
    ftpWorkerMsg* job = add(-1, ConfirmNone, &log);
    log.calls.clear();
    engine->SilenceAllJobs();
    EXPECT_TRUE(engine->PauseJob(job->jobNumber));
    EXPECT_TRUE(engine->ResumeJob(job->jobNumber));
    EXPECT_TRUE(log.snapshot().empty());
}
