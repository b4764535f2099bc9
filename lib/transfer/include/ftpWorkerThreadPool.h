#pragma once
// The engine's worker pool: the queue of jobs waiting for a worker (a table
// in a private in-memory SQLite database), the semaphore that wakes idle
// workers, the worker threads with their slots, and the per-server limits on
// simultaneous connections.
//
// Every operation takes the engine's lock itself (callers may hold it
// already); the semaphore is posted under the lock and waited on without it.
//
// A worker thread derives from ThreadPoolWorker and runs its loop in Serve()
// (the thread's entry names the thread first). The engine creates it for a
// new slot (FtpWorkerEngine::CreateWorkerThread); the thread then serves the
// slot until it ends, and its OnExit tells the pool, which sets the slot
// aside. The threads are joinable: a slot and its thread go only once the
// thread has been joined, which the next ending worker does for the ones
// before it and Shutdown does for all, so that nothing of a worker still runs
// when the pool (or the process) goes.
// A worker takes its jobs with TakeJob (the slot's private jobs first, then
// the queue's), marks itself busy or idle with setBuzy, waits on
// GetSemaphore() for at most a short time between passes, and stops when its
// slot's mustEnd() is set or TestDestroy() answers true.

#include "FtpWorkerMessages.h"

#include <wx/thread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

class DirectAccBase;
class EngineMutex;
class FtpWorkerEngine;
class ThreadPool;
class ThreadPoolMsg;

// Called by a worker when its thread ends: the slot's id and the data given
// with the callback.
typedef void (*ThreadExitCallback)(size_t slotId, void* data);

struct SServerThreadsInfo {
    int allowed = 0;     // connections allowed to the server; 0: not limited
    bool locked = false; // the entry may no longer be changed
};

// Base of every worker thread of the pool (joinable: the pool joins and
// deletes it after it ended).
class ThreadPoolWorker : public wxThread {
public:
    ThreadPoolWorker(ThreadPoolMsg* slot, ThreadExitCallback onExit, void* onExitData);

    // Asked by the pool under the engine lock: the number of the job the
    // worker checks or runs, -1 between jobs.
    virtual int GetActiveJobNumber();
    // Whether the worker's current job is paused.
    virtual bool isPaused();

protected:
    // Names the thread after its slot ("transfer 3"), so that a list of the
    // process's threads (a debugger's, top's) tells the pool's workers apart,
    // and serves the slot.
    ExitCode Entry() final;
    // The worker's own loop, on its thread.
    virtual ExitCode Serve() = 0;
    // Tells the pool that the thread ends. A derived OnExit releases its own
    // resources first and then calls this one.
    void OnExit() override;
    // Sets m_currentJob under the engine lock (the pool reads it from other
    // threads). While a job is current, the engine parks it instead of
    // deleting it; once it is not, a client may delete it at any moment, so
    // the worker reads what it still needs of the record before clearing it
    // (and clears it before deleting a private record itself).
    void SetCurrentJob(ftpWorkerMsg* job);
    // Takes the next job and makes it the current one in one step under the
    // engine lock, so that nobody can clean the job up in between: the
    // slot's private job when there is one (*privateJob true), else the job
    // the queue hands out for the server the slot served last (which
    // *preferredServer receives; the slot's server becomes the job's). Null
    // when there is none.
    ftpWorkerMsg* TakeJob(bool* privateJob, int* preferredServer);

    ThreadPoolMsg* m_poolMsg;
    ftpWorkerMsg* m_currentJob = nullptr;
    ThreadExitCallback m_onExit;
    void* m_onExitData;
};

// One worker's slot: its thread, its private job list and its flags.
class ThreadPoolMsg {
public:
    // Creates the slot's thread (not started yet); HasThread tells whether
    // that worked.
    ThreadPoolMsg(ThreadPool* pool, size_t id, ThreadExitCallback onExit, void* exitData,
                  int serverId);
    // Deletes the private jobs still listed.
    ~ThreadPoolMsg();
    ThreadPoolMsg(const ThreadPoolMsg&) = delete;
    ThreadPoolMsg& operator=(const ThreadPoolMsg&) = delete;

    // Adds a job to the private list (at the back or the front). With
    // sameServerOnly a job of no server or of another server is refused.
    bool AddJob(ftpWorkerMsg* job, bool sameServerOnly, bool atBack);
    // Takes the job at the back of the private list; null when the list is
    // empty or that job was already finished (it is dropped).
    ftpWorkerMsg* GetPrivateJob();
    size_t PrivateJobCount();

    void setBuzy(bool busy);
    void setMustEnd();
    bool mustEnd() const { return m_endRequested.load(); }
    bool isWaiting() const { return m_waiting.load(); }
    size_t getId() const { return m_id; }
    int GetServerId() const { return m_serverId.load(); }
    void SetServerId(int serverId) { m_serverId = serverId; }

    bool HasThread() const { return m_pThread != nullptr; }
    ThreadPoolWorker* GetThread() const { return m_pThread; }
    ThreadPool* GetPool() const { return m_pPool; }
    // Starts the thread; false when it could not be started (the thread is
    // then gone).
    bool execute();
    // Waits until the slot's thread has ended and deletes it. Never from the
    // slot's own thread.
    void JoinThread();

private:
    ThreadPoolWorker* m_pThread = nullptr;
    ThreadPool* m_pPool;
    std::deque<ftpWorkerMsg*> m_privateJobs;
    std::atomic<bool> m_endRequested{false};
    std::atomic<bool> m_waiting{true};
    size_t m_id;
    std::atomic<int> m_serverId;
};

class ThreadPool {
public:
    explicit ThreadPool(FtpWorkerEngine* engine);
    // Shutdown, then the queue database goes.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Opens the queue database and its statements; false on failure.
    bool Init();

    // Queues the job (again: its row moves to the end) and wakes a worker;
    // with notify the job is set to StateQueued.
    void AddJobToQueue(ftpWorkerMsg* job, bool notify);
    // The job a worker should run next, or null; returns the number of rows
    // the queue held on entry.
    size_t GetJobFromQueue(ftpWorkerMsg** job, int preferredServer, ConfirmType confirm,
                           bool keepInQueue);
    // The first queued job with that confirm value; its row stays.
    bool GetJobFromQueue(size_t* jobNumber, ConfirmType confirm);
    // Column "jobnum" of the first row of the numbered statement (parameter
    // -1: none), or -1.
    int FindJobNumInQueue(int statement, int parameter);
    // Rows of the queue (runnable ones only, of one server or of all for -1).
    // Kept up to date with every change of the table: no count runs, and
    // nothing is logged.
    int GetJobQueueCount(bool runnableOnly, int serverId);
    void DelJobNumFromQueue(size_t jobNumber);
    void DeleteJobFromQueue(size_t jobNumber);
    void DeleteAllJobsFromQueue();

    // Connections the server may still open (1 when it is not limited).
    int HasSpareThreadPerServer(size_t serverId);
    // Whether a server with queued jobs can use another connection; serverId
    // receives it.
    bool JobsAvailable(int& serverId);
    // Sets the server's limit; the previous limit, or -1 (no server, or the
    // entry is locked).
    int SetMaxThreadNumber(int serverId, int allowed, bool lock);
    void SetMaxThreads(size_t n);
    size_t GetMaxThreads();

    // Starts a worker when runnable work waits and no idle worker can take it.
    void ScheduleThread();
    // Adds a slot with a started thread; false when no thread could be
    // started.
    bool AddThread(int serverId);
    // Makes every worker of the server (-1: every worker) close its
    // connection.
    void ResetConnections(int serverId);

    // Busy workers.
    size_t ActiveJobCount();
    // Whether a worker holds the job; slotId receives that worker's slot.
    bool IsActiveJob(size_t jobNumber, size_t* slotId = nullptr);
    size_t GetThreadCount();
    // The slot with that id, or null. Call with the engine lock held.
    ThreadPoolMsg* GetSlot(size_t slotId);

    // Exit callback of every worker: joins the workers that ended before it,
    // sets its own slot aside and schedules a replacement when runnable jobs
    // wait (unless the pool is ending).
    static void OnThreadExit(size_t slotId, void* pool);
    // Takes the slot out of the pool and keeps it until its thread has been
    // joined; the engine lock is held by the caller.
    void RemoveThread(size_t slotId);

    // Asks every worker to end and wakes them; no worker starts any more.
    void RequestEnd();
    // Waits until every worker thread has ended completely (joined). Never
    // deletes a slot whose thread may still run: after about 5 seconds the
    // remaining threads are asked through the thread library as well, and
    // waiting goes on.
    void Shutdown();

    wxSemaphore& GetSemaphore() { return m_semaphore; }
    FtpWorkerEngine* GetEngine() const { return m_pEngine; }
    EngineMutex& GetLock();

private:
    void PostSemaphore();
    // Column "jobnum" of the first row of the numbered statement, or -1.
    int FindJobNum(int statement, const std::vector<int32_t>* params);
    // The distinct server ids of the queue table.
    std::vector<int> QueuedServers();
    // Fails the first runnable job: no worker could be started for it.
    bool FailJobWithoutThread();
    // Joins and deletes the slots set aside so far (while the pool ends,
    // only when Shutdown asks). Call without the engine lock: a thread being
    // joined may still deliver announcements, whose callbacks may take it.
    void JoinEnded(bool shuttingDown);
    // The counts beside the queue table, changed with every row that enters
    // (step 1) or leaves (step -1) it.
    void CountRow(int confirm, int serverId, int step);
    void ForgetRow(size_t jobNumber);
    void ForgetAllRows();

    struct QueueCounts {
        int rows = 0;
        int runnable = 0; // not waiting for the user
    };
    struct QueueRow {
        int confirm;
        int serverId;
    };
    std::unordered_map<size_t, QueueRow> m_rows; // what each row of the table holds
    QueueCounts m_counts;
    std::map<int, QueueCounts> m_serverCounts;

    wxSemaphore m_semaphore;
    std::list<ThreadPoolMsg*> m_pThreads;
    std::list<ThreadPoolMsg*>
        m_ended; // slots whose thread has told the pool it ends, not joined yet
    FtpWorkerEngine* m_pEngine;
    std::map<int, SServerThreadsInfo> m_serverThreads;
    size_t m_threadCounter = 0;
    size_t m_maxThreads = 1;
    DirectAccBase* m_pQueueDb;
    bool m_ending = false; // shutting down: no new worker

    // Wakes Shutdown when a slot goes.
    std::mutex m_exitLock;
    std::condition_variable m_exitSignal;
};
