/*
 * Checks how the pool queues jobs, picks them under the per-server limits, starts and ends
 * workers, and shuts down. With a plain start() the worker stays passive and the test takes its
 * part, calling GetJobFromQueue and setting the slot's server by hand, so the order of picks is
 * fixed. With start(false) real threads run the jobs, and the tests steer them through the shared
 * `control` object and wait for states with waitUntil. Settings that affect thread creation or
 * idling are made before start, and jobs are added afterwards.
 */
#include "EngineFixture.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace transfertest;

namespace {

// Adds direct access to the engine's pool and small helpers that turn its queue, semaphore and
// thread records into plain numbers.
class Pool : public Engine {
protected:
    // Fetched from the engine on each call and not kept, because ReleaseThreads can replace the
    // pool.
    ThreadPool* pool() { return engine->pool; }
    // The job numbers the queue hands out, in order, until it is empty.
    std::vector<size_t> drain(int preferredServer = -1)
    {
        std::vector<size_t> order;
        for (;;) {
            // Starts as null in each round, since a null job is the sign that nothing more was
            // handed out. Rows held back by a server limit or waiting for the user also end the
            // loop and remain in the queue.
            ftpWorkerMsg* job = nullptr;
            pool()->GetJobFromQueue(&job, preferredServer, ConfirmNone, false);
            if (!job)
                return order;
            order.push_back(job->jobNumber);
        }
    }
    int semaphorePosts()
    {
        int posts = 0;
        // Each successful TryWait takes one post away, so a call also resets the count for the
        // next one. This works with passive workers; a running one would take posts itself.
        while (pool()->GetSemaphore().TryWait() == wxSEMA_NO_ERROR)
            ++posts;
        return posts;
    }
    int threadsCreated()
    {
        // Read through `control`, because the worker threads change these values while the test
        // looks at them.
        return control.read([&] { return control.threadsCreated; });
    }
    size_t startedCount()
    {
        return control.read([&] { return control.started.size(); });
    }
};

} // namespace

TEST_F(Pool, JobsLeaveTheQueueInOrderAndQueueingAgainMovesToTheEnd)
{
    start();
    ftpWorkerMsg* a = add(1);
    ftpWorkerMsg* b = add(2);
    ftpWorkerMsg* c = add(1);
    EXPECT_EQ(3, pool()->GetJobQueueCount(false, -1));
    EXPECT_EQ(2, pool()->GetJobQueueCount(false, 1));

    // Queued again with other values: the row is replaced and goes last.
    a->serverId = 3;
    // The job number identifies the row, so the total stays 3 while server 1 drops from 2 rows to
    // 1 and server 3 gains one.
    pool()->AddJobToQueue(a, false);
    EXPECT_EQ(3, pool()->GetJobQueueCount(false, -1));
    EXPECT_EQ(1, pool()->GetJobQueueCount(false, 1));
    EXPECT_EQ(1, pool()->GetJobQueueCount(false, 3));
    EXPECT_EQ((std::vector<size_t>{b->jobNumber, c->jobNumber, a->jobNumber}), drain());
    EXPECT_EQ(0, pool()->GetJobQueueCount(false, -1));
}

TEST_F(Pool, QueueingPostsTheSemaphoreAndAnnouncesOnlyWithNotify)
{
    start();
    ftpWorkerMsg* job = newJob(engine->nextJobNumber++);
    job->callback = &CallbackLog::callback;
    job->userData = &log;
    engine->AddJob(job, true, true);
    // Discards the posts made so far, so that the next count covers a single call.
    semaphorePosts();

    // A state other than StateQueued, so that it shows whether queueing touches it.
    job->state = StateStarted;
    pool()->AddJobToQueue(job, false);
    EXPECT_EQ(1, semaphorePosts());
    EXPECT_EQ(StateStarted, job->state.load());
    EXPECT_TRUE(log.snapshot().empty());
    EXPECT_TRUE(
        logged("Insert/Update job " + std::to_string(job->jobNumber) +
               " (confirm 0, state 2) for server -1 to job queue WITHOUT notification event."));

    // With notification the state returns to StateQueued and the callback runs once; the semaphore
    // is posted either way.
    pool()->AddJobToQueue(job, true);
    EXPECT_EQ(1, semaphorePosts());
    EXPECT_EQ(StateQueued, job->state.load());
    EXPECT_EQ(1u, log.snapshot().size());
}

// A row with ConfirmAsk stays in the queue until the user has decided. The counts with `true`
// leave it out, picking ignores it, and only GetFromQ with the same confirm value finds it.
TEST_F(Pool, JobWaitingForTheUserIsCountedButNeverPicked)
{
    start(false);
    ftpWorkerMsg* asking = add(4, ConfirmAsk);
    EXPECT_EQ(0, threadsCreated()) << "nothing runnable: no worker";
    EXPECT_EQ(1, pool()->GetJobQueueCount(false, -1));
    EXPECT_EQ(0, pool()->GetJobQueueCount(true, -1));
    EXPECT_EQ(1, pool()->GetJobQueueCount(false, 4));
    EXPECT_EQ(0, pool()->GetJobQueueCount(true, 4));

    ftpWorkerMsg* job = nullptr;
    // The result is the number of rows found on entry, not a sign of success; whether a job was
    // handed out shows in the pointer alone.
    EXPECT_EQ(1u, pool()->GetJobFromQueue(&job, -1, ConfirmNone, false));
    EXPECT_EQ(nullptr, job);
    EXPECT_EQ(1u, pool()->GetJobFromQueue(&job, 4, ConfirmNone, false));
    EXPECT_EQ(nullptr, job);

    size_t number = 0;
    // GetFromQ reports the number and leaves the row where it is, unlike a pick by a worker.
    ASSERT_TRUE(engine->GetFromQ(&number, ConfirmAsk));
    EXPECT_EQ(asking->jobNumber, number);
    EXPECT_EQ(1, pool()->GetJobQueueCount(false, -1)) << "the row stays";
    EXPECT_FALSE(engine->GetFromQ(&number, ConfirmResume));

    // The user decided: queued again as runnable, a worker runs it.
    asking->confirm = ConfirmNone;
    // Queueing the same job again replaces the waiting row with a runnable one, and this time a
    // worker is started.
    EXPECT_TRUE(engine->AddJobToQ(asking));
    ASSERT_TRUE(waitUntil([&] { return asking->state.load() == StateCompleted; }));
}

TEST_F(Pool, RowsOfVanishedJobsAreDroppedWhenMet)
{
    start();
    ftpWorkerMsg* gone = add();
    ftpWorkerMsg* asking = add(-1, ConfirmAsk);
    ftpWorkerMsg* stays = add();
    // The numbers are copied before the clean-up, because the jobs must not be read through their
    // pointers afterwards.
    const size_t goneNumber = gone->jobNumber;
    const size_t askingNumber = asking->jobNumber;
    engine->SafeCleanUp(goneNumber, false, false);
    engine->SafeCleanUp(askingNumber, false, false);
    EXPECT_EQ(3, pool()->GetJobQueueCount(false, -1)) << "clean-up leaves the rows";

    ftpWorkerMsg* job = nullptr;
    // One call drops the row of the vanished job and returns without going on to the next row. The
    // 3 is the count on entry, so two rows are left.
    EXPECT_EQ(3u, pool()->GetJobFromQueue(&job, -1, ConfirmNone, false));
    EXPECT_EQ(nullptr, job);
    EXPECT_TRUE(logged("Found job " + std::to_string(goneNumber) +
                       " in queue table, but the job itself has disappeared from the jobs map."));
    size_t number = 0;
    // The search for waiting rows tidies up in the same way: the row of the second vanished job
    // goes here, which leaves one.
    EXPECT_FALSE(engine->GetFromQ(&number, ConfirmAsk));
    EXPECT_EQ(1, pool()->GetJobQueueCount(false, -1));
    EXPECT_EQ((std::vector<size_t>{stays->jobNumber}), drain());
}

TEST_F(Pool, ServerLimitsAndTheirLock)
{
    start();
    // -1 stands for "no server" and cannot have a limit.
    EXPECT_EQ(-1, pool()->SetMaxThreadNumber(-1, 2, false));
    EXPECT_TRUE(logged("There is no server id to reset the allowed connections"));
    EXPECT_EQ(1, pool()->HasSpareThreadPerServer(5)) << "not managed";

    // The result is the limit that was in force before: 0 for a server not yet listed, then 2,
    // then 1. A result of -1 means that nothing was changed.
    EXPECT_EQ(0, pool()->SetMaxThreadNumber(5, 2, false));
    EXPECT_EQ(2, engine->SetThreadNumber(5, 1));
    // The last argument locks the entry; the attempt to set 3 below is refused and the limit stays
    // at 1.
    EXPECT_EQ(1, pool()->SetMaxThreadNumber(5, 1, true));
    EXPECT_TRUE(logged("Threads-per-server list update: server 5, allow connections 1 (locked)"));
    EXPECT_EQ(-1, pool()->SetMaxThreadNumber(5, 3, false));
    EXPECT_TRUE(logged("Prevented update to locked entry in Threads-per-server list: server 5, "
                       "allow connections 1"));
    EXPECT_EQ(1, pool()->HasSpareThreadPerServer(5))
        << "the limit stays 1 and no worker is on the server";

    EXPECT_EQ(0, pool()->SetMaxThreadNumber(6, 0, false));
    EXPECT_EQ(1, pool()->HasSpareThreadPerServer(6)) << "0 means not limited";
}

TEST_F(Pool, WorkerAtItsServersLimitTakesAnotherServersJob)
{
    start();
    ftpWorkerMsg* five1 = add(5);
    ftpWorkerMsg* six = add(6);
    ftpWorkerMsg* five2 = add(5);
    ftpWorkerMsg* none = add(-1);
    ASSERT_EQ(1u, pool()->GetThreadCount());
    // The limit of 1 is used up as soon as the single worker is assigned to server 5.
    pool()->SetMaxThreadNumber(5, 1, false);

    // One worker (the passive one) is on server 5.
    pool()->GetSlot(0)->SetServerId(5);
    // 0 means that the server is exactly full; a positive value means room, and a negative one too
    // many workers.
    EXPECT_EQ(0, pool()->HasSpareThreadPerServer(5));

    // Preferring server 5, the worker gets the first runnable job elsewhere.
    ftpWorkerMsg* job = nullptr;
    // The queue holds jobs of the servers 5, 6, 5 and none. With 5 full, the picks are the job of
    // server 6 and then the one without a server, although 5 is preferred.
    pool()->GetJobFromQueue(&job, 5, ConfirmNone, false);
    EXPECT_EQ(six, job);
    pool()->GetJobFromQueue(&job, 5, ConfirmNone, false);
    EXPECT_EQ(none, job);

    // Only jobs of server 5 are left: none for anybody.
    pool()->GetJobFromQueue(&job, 5, ConfirmNone, false);
    // The pointer still held the job picked before, so the call itself must set it to null when it
    // finds nothing.
    EXPECT_EQ(nullptr, job);
    pool()->GetJobFromQueue(&job, -1, ConfirmNone, false);
    EXPECT_EQ(nullptr, job);
    EXPECT_TRUE(logged("Left job " + std::to_string(five1->jobNumber) +
                       " for server 5 in queue table (preferred server was -1) because too many "
                       "connections open."));
    EXPECT_EQ(2, pool()->GetJobQueueCount(false, 5));
    // Starts with a value that no job uses, to show that the call fills it in even when it returns
    // false.
    int server = 0;
    EXPECT_FALSE(pool()->JobsAvailable(server));
    EXPECT_EQ(5, server);

    // The worker leaves the server: its jobs may go again.
    pool()->GetSlot(0)->SetServerId(-1);
    EXPECT_TRUE(pool()->JobsAvailable(server));
    // Handing out a job does not assign the slot to its server here, so the limit of 1 does not
    // stop the second one.
    EXPECT_EQ((std::vector<size_t>{five1->jobNumber, five2->jobNumber}), drain(5));
}

TEST_F(Pool, FirstJobOfAFullServerGivesWayToAServerWithRoom)
{
    start();
    add(5);
    add(7);
    ftpWorkerMsg* six = add(6);
    // A second worker is added directly, because two servers have to be full at the same time.
    ASSERT_TRUE(pool()->AddThread(-1));
    pool()->SetMaxThreadNumber(5, 1, false);
    pool()->SetMaxThreadNumber(7, 1, false);
    pool()->GetSlot(0)->SetServerId(5);
    pool()->GetSlot(1)->SetServerId(7);

    // Preferring no server: the oldest job is server 5's, which is full, and
    // so is server 7.
    ftpWorkerMsg* job = nullptr;
    // The search must not stop at the first full server: it passes the rows of 5 and 7 and takes
    // the one of 6.
    pool()->GetJobFromQueue(&job, -1, ConfirmNone, false);
    EXPECT_EQ(six, job);
    EXPECT_EQ(2, pool()->GetJobQueueCount(false, -1));
}

// Limits are kept per server id. A job with -1 belongs to none, so it may overtake an older job
// whose server is full.
TEST_F(Pool, JobsOfNoServerAreNeverHeldUpByALimit)
{
    start();
    add(5);
    ftpWorkerMsg* none = add(-1);
    pool()->SetMaxThreadNumber(5, 1, false);
    pool()->GetSlot(0)->SetServerId(5);

    ftpWorkerMsg* job = nullptr;
    pool()->GetJobFromQueue(&job, -1, ConfirmNone, false);
    EXPECT_EQ(none, job);
}

TEST_F(Pool, ServerWithMoreWorkersThanItsLoweredLimitHasNoRoom)
{
    start();
    add(5);
    ASSERT_TRUE(pool()->AddThread(-1));
    ASSERT_EQ(2u, pool()->GetThreadCount());
    pool()->GetSlot(0)->SetServerId(5);
    pool()->GetSlot(1)->SetServerId(5);
    // The limit is set after both workers are on the server. Lowering it ends no worker, so two
    // are there where one is allowed and the result turns negative.
    pool()->SetMaxThreadNumber(5, 1, false);
    EXPECT_EQ(-1, pool()->HasSpareThreadPerServer(5));
    int server = -1;
    EXPECT_FALSE(pool()->JobsAvailable(server));
    EXPECT_TRUE(logged("No servers found that have jobs waiting AND can use more threads."));
}

TEST_F(Pool, BusyWorkerKeepsOthersFromStartingUntilItsJobIsPaused)
{
    start(false);
    // Set before the job is added, so that the worker is sure to stop inside it.
    control.holdJobs = true;
    ftpWorkerMsg* first = add();
    ASSERT_TRUE(waitUntil([&] { return control.isHolding(first->jobNumber); }));
    // A second wait, because the worker reaching the job and the pool counting it as active are
    // separate events; the next add depends on the pool's count.
    ASSERT_TRUE(waitUntil([&] { return pool()->ActiveJobCount() == 1; }));

    ftpWorkerMsg* second = add();
    EXPECT_EQ(1, threadsCreated()) << "m_maxThreads is 1";
    EXPECT_EQ(StateQueued, second->state.load());

    EXPECT_TRUE(engine->PauseJob(first->jobNumber));
    engine->SetMaxThreadNumber(1); // schedules again
    EXPECT_EQ(2, threadsCreated()) << "a paused worker does not count";
    ASSERT_TRUE(waitUntil([&] { return startedCount() == 2; }));
    // `started` keeps the order of starts, so index 1 is the job of the newly created worker.
    EXPECT_EQ(second->jobNumber, control.read([&] { return control.started[1]; }));
    control.release();
    ASSERT_TRUE(waitUntil([&] { return second->state.load() == StateCompleted; }));
    // The held worker returns from the first job after the release, but the pause must survive
    // that.
    EXPECT_EQ(StatePaused, first->state.load()) << "a paused job is not finished by its worker";
}

TEST_F(Pool, WorkersStartPerServerWithinTheLimits)
{
    start(false);
    control.holdJobs = true;
    // Three workers are allowed in all, so in what follows only the limit of server 5 can prevent
    // a start.
    engine->SetMaxThreadNumber(3);
    engine->SetThreadNumber(5, 1);
    ftpWorkerMsg* a = add(5);
    ASSERT_TRUE(waitUntil([&] { return control.isHolding(a->jobNumber); }));
    ASSERT_TRUE(waitUntil([&] { return pool()->ActiveJobCount() == 1; }));

    ftpWorkerMsg* b = add(5);
    EXPECT_EQ(1, threadsCreated()) << "server 5 is at its limit";
    ftpWorkerMsg* c = add(6);
    EXPECT_EQ(2, threadsCreated());
    EXPECT_TRUE(logged("Added thread 1 for server 6 to the pool"));
    ASSERT_TRUE(waitUntil([&] { return control.isHolding(c->jobNumber); }));
    // Still queued although a further worker has started: that one was started for server 6.
    EXPECT_EQ(StateQueued, b->state.load());

    control.release();
    for (ftpWorkerMsg* job : {a, b, c})
        ASSERT_TRUE(waitUntil([&] { return job->state.load() == StateCompleted; }))
            << job->jobNumber;
    // Who runs the last job is open. A worker that has become free may take it, or a third one is
    // started, so only the upper bound is checked.
    EXPECT_LE(threadsCreated(), 3);
}

TEST_F(Pool, IdleWorkerEndsAndTheNextJobStartsAFreshOne)
{
    // Has to be set before the start. The small value makes a worker without jobs end by itself
    // soon.
    control.maxIdle = 3;
    start(false);
    ftpWorkerMsg* first = add();
    ASSERT_TRUE(waitUntil([&] { return first->state.load() == StateCompleted; }));
    // Completion of the job is not enough: the next add must find an empty pool, or the old worker
    // could still take the job.
    ASSERT_TRUE(waitUntil([&] { return pool()->GetThreadCount() == 0; }));
    EXPECT_TRUE(logged("Thread 0 has invoked the end callback."));
    EXPECT_TRUE(logged("Finished thread 0 removed from pool"));

    ftpWorkerMsg* second = add();
    ASSERT_TRUE(waitUntil([&] { return second->state.load() == StateCompleted; }));
    EXPECT_EQ(2, threadsCreated());
    // Thread numbers go on counting: the new worker is 1 even though 0 has left the pool.
    EXPECT_TRUE(logged("Added thread 1 for server -1 to the pool"));
}

TEST_F(Pool, JobQueuedWhileTheOnlyWorkerEndsStillRuns)
{
    control.maxIdle = 2;
    // Stops the worker at its exit, after it has decided to end but before the pool has removed
    // it.
    control.gateExit = true;
    start(false);
    ftpWorkerMsg* first = add();
    // From here on the worker takes no more jobs, while the pool still lists it.
    ASSERT_TRUE(waitUntil([&] { return control.read([&] { return control.atExitGate; }); }));
    EXPECT_EQ(StateCompleted, first->state.load());

    // The ending worker's slot still looks idle: queueing starts nobody.
    ftpWorkerMsg* second = add();
    EXPECT_EQ(1, threadsCreated());
    {
        // The flag is changed under the lock the waiting worker uses, so the wake-up after it
        // cannot fall between the worker's check and its wait.
        std::lock_guard<std::mutex> guard(control.lock);
        control.exitGateOpen = true;
    }
    control.changed.notify_all();
    // No further call is made from here, so the removal of the ended worker has to lead to the
    // start of a new one for the waiting job.
    ASSERT_TRUE(waitUntil([&] { return second->state.load() == StateCompleted; }));
    EXPECT_EQ(2, threadsCreated());
}

TEST_F(Pool, NoThreadMeansTheWaitingJobsFailWithoutEndingTheProcess)
{
    // Set before the start, so that no worker is ever created.
    control.failCreate = true;
    start(false);
    RecordingHandler handler;
    std::vector<ftpWorkerMsg*> jobs;
    for (int i = 0; i < 2; ++i) {
        ftpWorkerMsg* job = newJob(engine->nextJobNumber++);
        job->eventHandler = &handler;
        engine->AddJob(job, true, false);
        jobs.push_back(job);
    }
    for (ftpWorkerMsg* job : jobs) {
        // There is no waiting: with no thread available the jobs have failed by the time AddJob
        // returns.
        EXPECT_EQ(StateFailed, job->state.load());
        EXPECT_EQ(2, job->resultCode);
        EXPECT_EQ(FtpWorkerEngine::ErrorMessage(2), job->text);
    }
    EXPECT_TRUE(logged("Can't create thread!"));
    EXPECT_EQ(0u, pool()->GetThreadCount());
    // The failed jobs must also leave the queue, or a later worker would pick them up.
    EXPECT_EQ(0, pool()->GetJobQueueCount(false, -1));
    // The events wait in the handler until they are processed here on the test's thread.
    handler.processAll();
    std::vector<long> states;
    for (const auto& seen : handler.seen)
        states.push_back(seen.state);
    // The order shows that the first job had failed before the second was queued.
    EXPECT_EQ((std::vector<long>{StateQueued, StateFailed, StateQueued, StateFailed}), states);
}

TEST_F(Pool, ResetConnectionsGivesEachWorkerOfTheServerAPrivateJob)
{
    start();
    add();
    ASSERT_TRUE(pool()->AddThread(-1));
    ASSERT_EQ(2u, pool()->GetThreadCount());
    pool()->GetSlot(1)->SetServerId(9);
    // Takes the only job off the queue, so that the pool has nothing but private jobs to deal
    // with.
    engine->RemoveFromQ(engine->jobs_map.begin()->first);
    semaphorePosts();

    engine->ResetConnections(9);
    EXPECT_EQ(0u, pool()->GetSlot(0)->PrivateJobCount());
    EXPECT_EQ(1u, pool()->GetSlot(1)->PrivateJobCount());
    // The semaphore is shared and cannot wake one particular worker. Both are woken, and each
    // looks into its own private queue.
    EXPECT_EQ(2, semaphorePosts()) << "one post per worker";

    // -1 addresses every worker, so the second one now holds two reset jobs.
    engine->ResetConnections(-1);
    EXPECT_EQ(1u, pool()->GetSlot(0)->PrivateJobCount());
    EXPECT_EQ(2u, pool()->GetSlot(1)->PrivateJobCount());
    EXPECT_EQ(2, semaphorePosts());

    // Taking a private job passes it to the caller, who deletes it at the end as a worker would.
    ftpWorkerMsg* reset = pool()->GetSlot(1)->GetPrivateJob();
    ASSERT_NE(nullptr, reset);
    // Reset jobs all carry the number 0 and are not in the engine's job map; deleteAfterRun tells
    // the worker to delete them, and without a handler nobody is informed.
    EXPECT_EQ(0u, reset->jobNumber);
    EXPECT_EQ(TaskResetConnection, reset->task);
    EXPECT_EQ(ConfirmNone, reset->confirm);
    EXPECT_TRUE(reset->deleteAfterRun);
    EXPECT_EQ(nullptr, reset->eventHandler.load());
    EXPECT_EQ(FtpOptPassive, reset->options.load());
    delete reset;
}

TEST_F(Pool, ResetWithoutWorkersDoesNothing)
{
    control.failCreate = true;
    // With no slot to put a job into, no post may be left either, as it would later wake a worker
    // for nothing.
    start();
    engine->ResetConnections(-1);
    EXPECT_EQ(0, semaphorePosts());
}

TEST_F(Pool, PrivateJobsComeFirstAndFinishedOnesAreDropped)
{
    start();
    add();
    ThreadPoolMsg* slot = pool()->GetSlot(0);
    ASSERT_NE(nullptr, slot);

    auto* sameServer = newJob(100, 3);
    // The second argument demands that the slot is serving the job's server. A refused job still
    // belongs to the caller, so the same object can be offered again below.
    EXPECT_FALSE(slot->AddJob(sameServer, true, true)) << "the slot serves no server";
    slot->SetServerId(3);
    EXPECT_TRUE(slot->AddJob(sameServer, true, true));
    auto* noServer = newJob(101, -1);
    EXPECT_FALSE(slot->AddJob(noServer, true, true));
    // The third argument chooses the end of the queue. GetPrivateJob takes from the back, so this
    // job comes out last.
    EXPECT_TRUE(slot->AddJob(noServer, false, false)); // at the front
    auto* finished = newJob(102, 3);
    finished->state = StateCompleted;
    finished->deleteAfterRun = true;
    // Appended at the back and therefore met first. With deleteAfterRun set, it is deleted when it
    // is dropped.
    EXPECT_TRUE(slot->AddJob(finished, false, true));

    // One call ends with the dropped job and returns null although two jobs remain, so null does
    // not mean that the private queue is empty.
    EXPECT_EQ(nullptr, slot->GetPrivateJob()) << "the finished one at the back is dropped";
    EXPECT_TRUE(logged("Remove job 102 from *private* queue of thread 0 (remain 2, job state 4)."));
    EXPECT_EQ(sameServer, slot->GetPrivateJob());
    EXPECT_EQ(noServer, slot->GetPrivateJob());
    // Taking a private job also moves the slot to that job's server, here from 3 to none.
    EXPECT_EQ(-1, slot->GetServerId());
    EXPECT_EQ(nullptr, slot->GetPrivateJob());
    delete sameServer;
    delete noServer;
}

TEST_F(Pool, PrivateResetJobIsRunAndDeletedByTheWorker)
{
    // Keeps the worker alive between the two jobs: ResetConnections serves existing workers only.
    control.maxIdle = 100000;
    start(false);
    ftpWorkerMsg* job = add();
    // Numbering starts at 0, the same number a reset job carries; this clash is what the last
    // check is about.
    ASSERT_EQ(0u, job->jobNumber);
    ASSERT_TRUE(waitUntil([&] { return job->state.load() == StateCompleted; }));
    engine->ResetConnections(-1);
    // Waiting for the counter is necessary because the worker deletes the reset job, so its state
    // cannot be watched.
    ASSERT_TRUE(waitUntil([&] { return control.read([&] { return control.privateDone; }) == 1; }));
    EXPECT_EQ(job, engine->GetMsgByNumber(0))
        << "the reset job's number 0 does not take the real job 0";
}

TEST_F(Pool, QueueingAndPickingWriteAsMuchWithAFullQueueAsWithAnEmptyOne)
{
    // With debug records on (the application never lowers the level), what
    // one add or one pick writes must not grow with the jobs already queued:
    // a large folder download queues thousands.
    start();
    // At a lower level the debug records would never reach the capture and all counts would match
    // trivially.
    wxLog::SetLogLevel(wxLOG_Max);
    ASSERT_TRUE(twDebugLoggingOn());
    // Flushes before clearing, so that records still pending from earlier steps are not counted,
    // and again after the step to include all of its own.
    auto recordsOf = [&](const std::function<void()>& step) {
        wxLog::FlushActive();
        capture.clear();
        step();
        wxLog::FlushActive();
        return capture.texts().size();
    };
    ftpWorkerMsg* picked = nullptr;
    auto pick = [&] {
        picked = nullptr;
        pool()->GetJobFromQueue(&picked, 3, ConfirmNone, false);
        EXPECT_NE(nullptr, picked);
    };
    // The baseline: one add to an empty queue and the pick that empties it again.
    const auto firstAdd = recordsOf([&] { add(3); });
    const auto firstPick = recordsOf(pick);
    // 150 jobs each for servers 3 and 4, so that a pick preferring 3 also has rows of another
    // server around it.
    for (int i = 0; i < 300; ++i)
        add(i % 2 ? 3 : 4);
    EXPECT_EQ(firstAdd, recordsOf([&] { add(3); }));
    EXPECT_EQ(firstPick, recordsOf(pick));
    // 300 plus the measured add minus the measured pick. Both concern server 3, so it is back at
    // 150 as well.
    EXPECT_EQ(300, pool()->GetJobQueueCount(false, -1));
    EXPECT_EQ(150, pool()->GetJobQueueCount(false, 3));
    EXPECT_EQ(150, pool()->GetJobQueueCount(true, 4));
}

TEST_F(Pool, TheCountsFollowEveryChangeOfTheQueue)
{
    start();
    ftpWorkerMsg* asking = add(2, ConfirmAsk);
    ftpWorkerMsg* a = add(2);
    add(5);
    // The steps run in order on the same queue, so each row of numbers builds on the step before
    // and none can be moved alone. The first changes nothing and checks the three jobs added
    // above.
    const struct {
        const char* after;
        std::function<void()> change;
        // Expected counts: all rows, those a worker may take, and the same two for server 2.
        int rows, runnable, server2, runnable2;
    } steps[] = {
        {"adding", [] {}, 3, 2, 2, 1},
        {"queueing a job again with other values",
         [&] {
             asking->confirm = ConfirmNone;
             asking->serverId = 5;
             pool()->AddJobToQueue(asking, false);
         },
         3, 3, 1, 1},
        {"removing one", [&] { engine->RemoveFromQ(a->jobNumber); }, 2, 2, 0, 0},
        {"removing one that is not queued", [&] { engine->RemoveFromQ(a->jobNumber); }, 2, 2, 0, 0},
        {"pausing one", [&] { engine->PauseJob(asking->jobNumber); }, 1, 1, 0, 0},
        {"resuming it", [&] { engine->ResumeJob(asking->jobNumber); }, 2, 2, 0, 0},
        {"emptying the queue", [&] { pool()->DeleteAllJobsFromQueue(); }, 0, 0, 0, 0},
    };
    for (const auto& step : steps) {
        // All four counts are compared after each change, so a counter that drifts from the rows
        // shows at the step that caused it.
        step.change();
        EXPECT_EQ(step.rows, pool()->GetJobQueueCount(false, -1)) << step.after;
        EXPECT_EQ(step.runnable, pool()->GetJobQueueCount(true, -1)) << step.after;
        EXPECT_EQ(step.server2, pool()->GetJobQueueCount(false, 2)) << step.after;
        EXPECT_EQ(step.runnable2, pool()->GetJobQueueCount(true, 2)) << step.after;
    }
}

// ---------------------------------------------------------------------------
// Shutdown

TEST_F(Pool, ShutdownEndsAWorkerStalledInAJob)
{
    start(false);
    // The worker stays inside the job until it is told to end, so the shutdown cannot rely on the
    // job finishing.
    control.holdJobs = true;
    log.engine = engine.get();
    ftpWorkerMsg* job = newJob(engine->nextJobNumber++);
    job->callback = &CallbackLog::callback;
    job->userData = &log;
    engine->AddJob(job, true, false);
    // Queued, started, transferring: the worker now holds the job.
    ASSERT_TRUE(waitUntil([&] { return log.snapshot().size() == 3; }));

    engine.reset(); // must come back although the job never finishes by itself
    // `control` belongs to the fixture and outlives the engine, so it can still be asked; the job
    // went with the engine and must not be touched.
    EXPECT_EQ(1, control.read([&] { return control.threadsEnded; }));
    EXPECT_EQ(3u, log.snapshot().size()) << "nothing announced during shutdown";
    EXPECT_TRUE(control.read([&] { return control.completed.empty(); }));
}

TEST_F(Pool, ShutdownReleasesAWorkerWaitingForTheOwnersThread)
{
    start(false);
    // A client callback that waits for the owner's thread, which is busy
    // shutting the engine down: only the release callback lets it go.
    struct OwnerThread {
        std::mutex lock;
        std::condition_variable cv;
        // Guarded by the lock, whereas `waiting` is atomic because the test reads it without the
        // lock.
        bool released = false;
        std::atomic<bool> waiting{false};

        static void callback(size_t, void* data)
        {
            auto* self = static_cast<OwnerThread*>(data);
            std::unique_lock<std::mutex> guard(self->lock);
            self->waiting = true;
            // The predicate covers a release that comes before the wait as well as a wake-up
            // without a cause.
            self->cv.wait(guard, [self] { return self->released; });
        }
        static void release(void* data)
        {
            auto* self = static_cast<OwnerThread*>(data);
            {
                std::lock_guard<std::mutex> guard(self->lock);
                self->released = true;
            }
            self->cv.notify_all();
        }
    } owner;
    // `owner` is a local object, so the engine has to be ended before this test returns; the reset
    // below does that.
    engine->SetReleaseWaitersCallback(&OwnerThread::release, &owner);

    ftpWorkerMsg* job = newJob(engine->nextJobNumber++);
    job->callback = &OwnerThread::callback;
    job->userData = &owner;
    engine->AddJob(job, true, true); // queued below without announcement
    // An announcement here would run the callback on this very thread and block it for good, as
    // nobody would be left to release it.
    pool()->AddJobToQueue(job, false);
    // The shutdown must begin only when the worker is really inside the callback, otherwise the
    // case is not reached.
    ASSERT_TRUE(waitUntil([&] { return owner.waiting.load(); }));

    engine.reset();
    EXPECT_EQ(1, control.read([&] { return control.threadsEnded; }));
}

TEST_F(Pool, ShutdownAsksTheThreadLibraryWhenAWorkerIgnoresTheEndRequest)
{
    start(false);
    control.holdJobs = true;
    // Has to be set before the job is added, since the worker looks at it while it is holding.
    control.ignoreEndRequest = true; // only the thread library's delete request reaches it
    ftpWorkerMsg* job = add();
    ASSERT_TRUE(waitUntil([&] { return control.isHolding(job->jobNumber); }));

    engine.reset();
    EXPECT_EQ(1, control.read([&] { return control.threadsEnded; }));
    EXPECT_TRUE(logged("Thread 0 has not respond to end request, call delete."));
    // The engine first waits in a loop for the worker to follow its own request and turns to the
    // thread library only after that.
    EXPECT_TRUE(logged("Killing threads: pool_size 1, loop_count 51."));
}

TEST_F(Pool, WorkersAreListedUnderTheirSlotsNamesUntilTheEngineGoes)
{
    // What the fixture's closing check sees: a worker still running is
    // listed under its slot's name, one the engine has ended is not.
    const std::vector<qvtest::ListedThread> before = qvtest::listedThreads();
    start(false);
    control.holdJobs = true;
    // Two workers are needed to see that each is listed under the number of its own slot.
    engine->SetMaxThreadNumber(2);
    ftpWorkerMsg* first = add(1);
    ASSERT_TRUE(waitUntil([&] { return control.isHolding(first->jobNumber); }));
    ftpWorkerMsg* second = add(2);
    ASSERT_TRUE(waitUntil([&] { return control.isHolding(second->jobNumber); }));
    std::vector<std::string> names;
    for (const qvtest::ListedThread& thread : qvtest::threadsStillRunningSince(before))
        names.push_back(thread.name);
    // The system may list threads in any order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"transfer 0", "transfer 1"}), names);

    engine.reset();
    // Compared as text, so that a failure names the threads that are left.
    EXPECT_EQ("", qvtest::describe(qvtest::threadsStillRunningSince(before)));
}

TEST_F(Pool, RecreatedPoolServesNewJobs)
{
    start(false);
    ftpWorkerMsg* before = add();
    ASSERT_TRUE(waitUntil([&] { return before->state.load() == StateCompleted; }));
    // Ends the workers and, because of the argument, puts a new pool in place of the old one.
    engine->ReleaseThreads(true);
    ASSERT_NE(nullptr, pool());
    EXPECT_EQ(0u, pool()->GetThreadCount());
    ftpWorkerMsg* after = add();
    ASSERT_TRUE(waitUntil([&] { return after->state.load() == StateCompleted; }));
    // The jobs belong to the engine and not to the pool, so the one from before the change can
    // still be read and found.
    EXPECT_NE(nullptr, engine->GetMsgByNumber(before->jobNumber)) << "jobs stay with the engine";
}
