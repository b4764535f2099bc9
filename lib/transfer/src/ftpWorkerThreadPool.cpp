/*
 * Runs transfer jobs on worker threads. AddJobToQueue writes a row to an in-memory SQLite table,
 * posts the semaphore and lets ScheduleThread start one more thread if that is needed and allowed.
 * A worker asks TakeJob for work, which looks in the private list of its own slot first and then
 * in the table, where the connection limit of each server decides which row may go. An ending
 * worker calls back into OnThreadExit, which parks its slot in m_ended until another thread joins
 * it. Pool and slots share the engine's mutex, and methods that hold it call others that take it
 * again, so it has to be recursive. Shutdown and joins must run without it.
 */
#include "ftpWorkerThreadPool.h"

#include "DirectAccBase.h"
#include "FtpWorkerEngine.h"
#include "TransferTrace.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>

namespace {

// Numbers of the queue table's statements.
enum : int {
    // Each number registers a text through AddCompiledStatement and picks it again in ExecDML or
    // ExecQuery, so no two may coincide.
    StmtInsert = 2,
    StmtDelete = 3,
    StmtFirstRunnable = 8,
    StmtFirstRunnableOfServer = 9,
    StmtFirstRunnableOfOtherServer = 10,
    StmtFirstWithConfirm = 11,
    StmtServers = 12
};

// Polls of the shutdown wait (100 ms each) before the remaining threads are
// also asked through the thread library.
constexpr int kEndRequestPolls = 51;

} // namespace

// ---------------------------------------------------------------------------
// ThreadPoolWorker

ThreadPoolWorker::ThreadPoolWorker(ThreadPoolMsg* slot, ThreadExitCallback onExit, void* onExitData)
    : wxThread(wxTHREAD_JOINABLE), m_poolMsg(slot), m_onExit(onExit), m_onExitData(onExitData)
{
}

wxThread::ExitCode ThreadPoolWorker::Entry()
{
    // The system keeps 15 bytes of a name: room for a six-digit slot number.
    SetName(wxString::Format("transfer %zu", m_poolMsg->getId()));
    return Serve();
}

// Gives -1 while the worker has no job, which IsActiveJob relies on to pass over idle threads.
int ThreadPoolWorker::GetActiveJobNumber()
{
    EngineLocker lock(m_poolMsg->GetPool()->GetLock());
    return m_currentJob ? static_cast<int>(m_currentJob->jobNumber) : -1;
}

bool ThreadPoolWorker::isPaused()
{
    EngineLocker lock(m_poolMsg->GetPool()->GetLock());
    return m_currentJob && m_currentJob->state.load() == StatePaused;
}

// GetActiveJobNumber and isPaused follow this pointer from other threads. A job about to be
// deleted must therefore be replaced here first, or they would read freed memory.
void ThreadPoolWorker::SetCurrentJob(ftpWorkerMsg* job)
{
    EngineLocker lock(m_poolMsg->GetPool()->GetLock());
    m_currentJob = job;
}

// Choosing a job and making it the current one happen under a single lock, so no other thread can
// see a job that has left the queue but is not yet active. Null means there is nothing to run now.
ftpWorkerMsg* ThreadPoolWorker::TakeJob(bool* privateJob, int* preferredServer)
{
    ThreadPool* pool = m_poolMsg->GetPool();
    EngineLocker lock(pool->GetLock());
    // Read before GetPrivateJob, which overwrites the slot's server id with that of the job it
    // takes out.
    const int preferred = m_poolMsg->GetServerId();
    if (preferredServer)
        *preferredServer = preferred;
    ftpWorkerMsg* job = m_poolMsg->GetPrivateJob();
    if (privateJob)
        *privateJob = job != nullptr;
    if (!job) {
        // The slot gives up its server before the search, so that it does not count against that
        // server's limit itself. With one connection allowed for server 5 and this worker the last
        // to use it, HasSpareThreadPerServer would otherwise give 1 - 1 = 0 and refuse the next
        // job of server 5; now it gives 1 - 0 = 1.
        m_poolMsg->SetServerId(-1);
        pool->GetJobFromQueue(&job, preferred, ConfirmNone, false);
        if (job)
            m_poolMsg->SetServerId(job->serverId);
    }
    m_currentJob = job;
    return job;
}

void ThreadPoolWorker::OnExit()
{
    // The slot (and with it m_poolMsg) is gone once the callback returns.
    const size_t slotId = m_poolMsg->getId();
    if (m_onExit)
        m_onExit(slotId, m_onExitData);
}

// ---------------------------------------------------------------------------
// ThreadPoolMsg

ThreadPoolMsg::ThreadPoolMsg(ThreadPool* pool, size_t id, ThreadExitCallback onExit, void* exitData,
                             int serverId)
    : m_pPool(pool), m_id(id), m_serverId(serverId)
{
    // The worker keeps the pointer to this slot, so the slot must outlive the thread. On any
    // failure here m_pThread stays null, and AddThread finds that out through HasThread.
    ThreadPoolWorker* thread = pool->GetEngine()->CreateWorkerThread(this, onExit, exitData);
    if (!thread)
        return;
    if (thread->Create() != wxTHREAD_NO_ERROR) {
        // Never started, so it cannot delete itself.
        delete thread;
        return;
    }
    thread->SetPriority(wxPRIORITY_MIN);
    m_pThread = thread;
}

ThreadPoolMsg::~ThreadPoolMsg()
{
    // Jobs still in the private list belong to the slot and go with it.
    for (ftpWorkerMsg* job : m_privateJobs)
        delete job;
}

// Blocks until the thread has ended. It must not be called by that thread itself, nor with the
// pool lock held, because the exit callback needs the lock to finish.
void ThreadPoolMsg::JoinThread()
{
    if (!m_pThread)
        return;
    m_pThread->Wait();
    delete m_pThread;
    m_pThread = nullptr;
}

// Jobs are taken from the back, so atBack makes this the next private job to run and otherwise it
// runs after those already there. On true the slot owns the job; on false it stays with the
// caller. With sameServerOnly, a job without a server (-1) is refused even if the slot has none
// either.
bool ThreadPoolMsg::AddJob(ftpWorkerMsg* job, bool sameServerOnly, bool atBack)
{
    EngineLocker lock(m_pPool->GetLock());
    if (sameServerOnly && (job->serverId == -1 || job->serverId != m_serverId.load()))
        return false;
    if (atBack)
        m_privateJobs.push_back(job);
    else
        m_privateJobs.push_front(job);
    return true;
}

// Takes one job out per call. Null means either that the list was empty or that the job taken had
// already reached StateCompleted or a later state and was dropped; TakeJob then turns to the queue
// table.
ftpWorkerMsg* ThreadPoolMsg::GetPrivateJob()
{
    EngineLocker lock(m_pPool->GetLock());
    if (m_privateJobs.empty())
        return nullptr;
    ftpWorkerMsg* job = m_privateJobs.back();
    m_privateJobs.pop_back();
    m_serverId = job->serverId;
    const StateType state = job->state.load();
    if (state < StateCompleted) {
        TW_TRACE(TS_VERBOSE,
                 wxString::Format("Get job %zu from *private* queue of thread %zu (remain %zu).",
                                  job->jobNumber, m_id, m_privateJobs.size()));
        return job;
    }
    TW_TRACE(TS_VERBOSE,
             wxString::Format(
                 "Remove job %zu from *private* queue of thread %zu (remain %zu, job state %d).",
                 job->jobNumber, m_id, m_privateJobs.size(), static_cast<int>(state)));
    // Private jobs belong to the list: one dropped from it goes.
    if (job->deleteAfterRun)
        delete job;
    return nullptr;
}

size_t ThreadPoolMsg::PrivateJobCount()
{
    EngineLocker lock(m_pPool->GetLock());
    return m_privateJobs.size();
}

void ThreadPoolMsg::setBuzy(bool busy)
{
    EngineLocker lock(m_pPool->GetLock());
    m_waiting = !busy;
    // An idle slot must not use up a connection of the server it last worked for, as
    // HasSpareThreadPerServer counts slots by this id.
    if (!busy)
        m_serverId = -1;
}

// Only sets a flag. A worker blocked on the semaphore also needs a post to notice it, which
// RequestEnd supplies.
void ThreadPoolMsg::setMustEnd()
{
    EngineLocker lock(m_pPool->GetLock());
    m_endRequested = true;
}

bool ThreadPoolMsg::execute()
{
    if (!m_pThread)
        return false;
    if (m_pThread->Run() != wxTHREAD_NO_ERROR) {
        // A created but never running thread deletes itself when asked to
        // go (joinable or not), without calling its exit hook.
        m_pThread->Delete();
        m_pThread = nullptr;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// ThreadPool: queue table

ThreadPool::ThreadPool(FtpWorkerEngine* engine)
    : m_semaphore(0, 0), m_pEngine(engine), m_pQueueDb(new DirectAccBase)
{
    // Init takes the engine's mutex, so the engine pointer must be set and its mutex constructed
    // by now.
    Init();
}

ThreadPool::~ThreadPool()
{
    // Workers use the queue table until they have left the pool, so they must be gone before the
    // database is deleted. The engine has to outlive the pool, since its mutex is used here too.
    Shutdown();
    delete m_pQueueDb;
}

EngineMutex& ThreadPool::GetLock()
{
    return m_pEngine->engineMutex;
}

bool ThreadPool::Init()
{
    EngineLocker lock(GetLock());
    if (!m_pQueueDb->Init(":memory:", false))
        return false;
    if (m_pQueueDb->ExecDML("CREATE TABLE IF NOT EXISTS queue(jobnum INT PRIMARY KEY NOT NULL, "
                            "confirm INT, serverid INT KEY);") < 0)
        return false;
    if (m_pQueueDb->ExecDML("DELETE FROM queue") < 0)
        return false;
    // The counts and m_rows mirror the table, so they are emptied whenever it is.
    ForgetAllRows();
    m_pQueueDb->AddCompiledStatement(StmtInsert, "INSERT OR REPLACE INTO queue VALUES ( ?, ?, ? )");
    m_pQueueDb->AddCompiledStatement(StmtDelete, "DELETE FROM queue WHERE jobnum = ?");
    m_pQueueDb->AddCompiledStatement(StmtFirstRunnable,
                                     "SELECT jobnum FROM queue WHERE confirm != 2 LIMIT 1;");
    m_pQueueDb->AddCompiledStatement(StmtServers, "SELECT DISTINCT serverid FROM queue;");
    return true;
}

void ThreadPool::PostSemaphore()
{
    if (m_semaphore.Post() != wxSEMA_NO_ERROR)
        TW_TRACE(TS_ERROR, "Semaphore post error.");
}

// A job already in the table gets its row replaced, so it never waits there twice. The semaphore
// is posted in either case; notify only decides whether the job's state is set to StateQueued.
void ThreadPool::AddJobToQueue(ftpWorkerMsg* job, bool notify)
{
    if (!job)
        return;
    EngineLocker lock(GetLock());
    const VParamList params{static_cast<int32_t>(job->jobNumber),
                            static_cast<int32_t>(job->confirm),
                            static_cast<int32_t>(job->serverId)};
    if (m_pQueueDb->ExecDML(StmtInsert, &params) >= 1) {
        // Queued again: the row was replaced.
        ForgetRow(job->jobNumber);
        m_rows[job->jobNumber] = {static_cast<int>(job->confirm), job->serverId};
        CountRow(static_cast<int>(job->confirm), job->serverId, 1);
        TW_TRACE(TS_MESSAGE,
                 wxString::Format(
                     "Insert/Update job %zu (confirm %d, state %d) for server %d to job queue %s "
                     "notification event.",
                     job->jobNumber, static_cast<int>(job->confirm),
                     static_cast<int>(job->state.load()), job->serverId,
                     notify ? "with" : "WITHOUT"));
        // Wakes an idle worker if there is one. ScheduleThread below relies on this, because it
        // starts no thread while any slot is waiting.
        PostSemaphore();
        if (notify)
            job->setState(StateQueued);
        ScheduleThread();
    } else {
        TW_TRACE(TS_WARNING, wxString::Format("Insert/Update job %zu failed.", job->jobNumber));
    }
}

// Here -1 means that the statement has no parameter. To search for server id -1 itself, call
// FindJobNum with a bound value.
int ThreadPool::FindJobNumInQueue(int statement, int parameter)
{
    const VParamList params{parameter};
    return FindJobNum(statement, parameter == -1 ? nullptr : &params);
}

// Returns -1 both when no row matches and when the statement could not run, so callers treat a
// negative result as nothing found.
int ThreadPool::FindJobNum(int statement, const VParamList* params)
{
    EngineLocker lock(GetLock());
    CppSQLite3Query query = m_pQueueDb->ExecQuery(statement, params);
    int jobNumber = -1;
    try {
        if (!query.eof())
            jobNumber = query.getIntField("jobnum", -1);
    } catch (const CppSQLite3Exception&) {
        // An empty cursor: the statement did not run (already traced).
    }
    query.finalize();
    return jobNumber;
}

// A serverId of -1 asks for all servers together. With two jobs queued for server 3, one of them
// ConfirmAsk, the result is 2 for all rows and 1 for the runnable ones.
int ThreadPool::GetJobQueueCount(bool runnableOnly, int serverId)
{
    // Asked on every add and every pick: the counts are kept beside the
    // table instead of being counted in it, and nothing is written per job.
    EngineLocker lock(GetLock());
    const QueueCounts* counts = &m_counts;
    if (serverId != -1) {
        auto it = m_serverCounts.find(serverId);
        if (it == m_serverCounts.end())
            return 0;
        counts = &it->second;
    }
    return runnableOnly ? counts->runnable : counts->rows;
}

// Adds (step 1) or removes (step -1) one row in the total and in its server's counts. Both calls
// for a row must pass the same confirm and server, which is why m_rows keeps them: the job itself
// may have changed meanwhile.
void ThreadPool::CountRow(int confirm, int serverId, int step)
{
    // Must draw the same line as "confirm != 2" in the SQL texts, or ScheduleThread would act on a
    // count that the queries do not bear out.
    const int runnable = confirm != ConfirmAsk ? step : 0;
    m_counts.rows += step;
    m_counts.runnable += runnable;
    QueueCounts& server = m_serverCounts[serverId];
    server.rows += step;
    server.runnable += runnable;
    // Servers without rows leave the map, and GetJobQueueCount reads a missing entry as 0. The
    // reference above is dead after the erase.
    if (server.rows == 0)
        m_serverCounts.erase(serverId);
}

void ThreadPool::ForgetRow(size_t jobNumber)
{
    auto it = m_rows.find(jobNumber);
    if (it == m_rows.end())
        return;
    CountRow(it->second.confirm, it->second.serverId, -1);
    m_rows.erase(it);
}

void ThreadPool::ForgetAllRows()
{
    m_rows.clear();
    m_serverCounts.clear();
    m_counts = QueueCounts();
}

void ThreadPool::DelJobNumFromQueue(size_t jobNumber)
{
    EngineLocker lock(GetLock());
    TW_TRACE(TS_VERBOSE, wxString::Format("Removing job %zu from queue.", jobNumber));
    const VParamList params{static_cast<int32_t>(jobNumber)};
    // Zero deleted rows is a success too; ForgetRow ignores numbers it does not know.
    if (m_pQueueDb->ExecDML(StmtDelete, &params) >= 0)
        ForgetRow(jobNumber);
}

void ThreadPool::DeleteJobFromQueue(size_t jobNumber)
{
    DelJobNumFromQueue(jobNumber);
}

void ThreadPool::DeleteAllJobsFromQueue()
{
    EngineLocker lock(GetLock());
    if (m_pQueueDb->ExecDML("DELETE FROM queue") >= 0)
        ForgetAllRows();
}

// Only looks the job up: its row stays in the table. A row whose job the engine no longer knows is
// deleted on the way, so that the next pass can find another one.
bool ThreadPool::GetJobFromQueue(size_t* jobNumber, ConfirmType confirm)
{
    EngineLocker lock(GetLock());
    m_pQueueDb->AddCompiledStatement(StmtFirstWithConfirm,
                                     "SELECT jobnum FROM queue WHERE confirm = ? LIMIT 1;");
    for (;;) {
        const int found = FindJobNumInQueue(StmtFirstWithConfirm, confirm);
        if (found < 0)
            return false;
        const size_t number = static_cast<size_t>(found);
        TW_TRACE(TS_VERBOSE, wxString::Format("Found job %zu", number));
        if (m_pEngine->GetMsgByNumber(number)) {
            *jobNumber = number;
            return true;
        }
        DelJobNumFromQueue(number);
    }
}

// Returns the number of rows before the pick, not whether a job was found. With three rows that
// all wait for confirmation, a caller passing ConfirmNone and no preferred server gets 3 and a
// null job, so test the pointer.
size_t ThreadPool::GetJobFromQueue(ftpWorkerMsg** job, int preferredServer, ConfirmType confirm,
                                   bool keepInQueue)
{
    EngineLocker lock(GetLock());
    *job = nullptr;
    const int total = GetJobQueueCount(false, -1);
    if (total <= 0)
        return 0;

    m_pQueueDb->AddCompiledStatement(
        StmtFirstRunnableOfServer,
        "SELECT jobnum FROM queue WHERE confirm != 2 AND serverid = ? LIMIT 1;");
    m_pQueueDb->AddCompiledStatement(
        StmtFirstRunnableOfOtherServer,
        "SELECT jobnum FROM queue WHERE confirm != 2 AND serverid != ? LIMIT 1;");
    m_pQueueDb->AddCompiledStatement(StmtFirstWithConfirm,
                                     "SELECT jobnum FROM queue WHERE confirm = ? LIMIT 1;");

    int found;
    // Without a preferred server, either the requested confirm type or the first runnable row
    // counts. A preferred server that has rows is served if it has room, and otherwise passed over
    // for the others. One without rows is ignored.
    if (preferredServer == -1) {
        found = confirm != ConfirmNone ? FindJobNumInQueue(StmtFirstWithConfirm, confirm)
                                       : FindJobNumInQueue(StmtFirstRunnable, -1);
    } else if (confirm != ConfirmNone || GetJobQueueCount(false, preferredServer) > 0) {
        found = HasSpareThreadPerServer(static_cast<size_t>(preferredServer)) > 0
                    ? FindJobNumInQueue(StmtFirstRunnableOfServer, preferredServer)
                    : FindJobNumInQueue(StmtFirstRunnableOfOtherServer, preferredServer);
    } else {
        found = FindJobNumInQueue(StmtFirstRunnable, -1);
    }

    if (found >= 0) {
        const size_t number = static_cast<size_t>(found);
        ftpWorkerMsg* candidate = m_pEngine->GetMsgByNumber(number);
        if (!candidate) {
            TW_TRACE(TS_WARNING, wxString::Format("Found job %zu in queue table, but the job "
                                                  "itself has disappeared from the jobs map.",
                                                  number));
            DelJobNumFromQueue(number);
        } else if (HasSpareThreadPerServer(static_cast<size_t>(candidate->serverId)) <= 0) {
            TW_TRACE(TS_MESSAGE,
                     wxString::Format(
                         "Left job %zu for server %d in queue table (preferred server was %d) "
                         "because too many connections open.",
                         number, candidate->serverId, preferredServer));
            // Second choice: the first runnable job of a server that still
            // has room, the preferred one first, so that a full server never
            // holds up the others.
            int second = -1;
            if (preferredServer != -1 && preferredServer != candidate->serverId &&
                HasSpareThreadPerServer(static_cast<size_t>(preferredServer)) > 0)
                second = FindJobNumInQueue(StmtFirstRunnableOfServer, preferredServer);
            if (second < 0) {
                // Suppose server 3 allows one connection and uses it, while server 4 has room. The
                // first row found belongs to server 3, so this loop skips 3 and takes the first
                // runnable job of server 4. The row of server 3 stays for a later pick.
                for (int server : QueuedServers()) {
                    if (server == candidate->serverId ||
                        HasSpareThreadPerServer(static_cast<size_t>(server)) <= 0)
                        continue;
                    // Bound explicitly: -1 (no server) is a server id here.
                    const VParamList params{server};
                    second = FindJobNum(StmtFirstRunnableOfServer, &params);
                    if (second >= 0)
                        break;
                }
            }
            if (second >= 0)
                *job = m_pEngine->GetMsgByNumber(static_cast<size_t>(second));
        } else {
            *job = candidate;
        }
    }

    // Done under the same lock as the search, so two workers cannot take the same job.
    if (*job && !keepInQueue)
        DelJobNumFromQueue((*job)->jobNumber);
    return static_cast<size_t>(total);
}

// ---------------------------------------------------------------------------
// ThreadPool: connection limits and scheduling

int ThreadPool::HasSpareThreadPerServer(size_t serverId)
{
    EngineLocker lock(GetLock());
    // Callers cast an int to size_t, and this turns it back, so -1 survives the trip.
    // SetMaxThreadNumber refuses -1, which leaves jobs without a server unmanaged.
    const int server = static_cast<int>(serverId);
    auto it = m_serverThreads.find(server);
    if (it == m_serverThreads.end() || it->second.allowed == 0) {
        TW_TRACE(
            TS_VERBOSE,
            wxString::Format("Thread count of server %zu is not managed, allow more connections",
                             serverId));
        return 1;
    }
    int used = 0;
    for (ThreadPoolMsg* slot : m_pThreads) {
        if (slot->GetServerId() != server)
            continue;
        // A paused job does not hold a connection against the limit, so another worker may serve
        // the server meanwhile.
        if (slot->GetThread() && slot->GetThread()->isPaused())
            continue;
        ++used;
    }
    wxLogDebug("Thread count of server %zu: used %d, allowed %d.", serverId, used,
               it->second.allowed);
    return it->second.allowed - used;
}

// Copies the ids and closes the cursor first, so callers can run further statements or delete rows
// while they walk the list.
std::vector<int> ThreadPool::QueuedServers()
{
    EngineLocker lock(GetLock());
    std::vector<int> servers;
    CppSQLite3Query rows = m_pQueueDb->ExecQuery(StmtServers);
    try {
        while (!rows.eof()) {
            servers.push_back(rows.getIntField(0, -1));
            rows.nextRow();
        }
    } catch (const CppSQLite3Exception&) {
        // An empty cursor: the statement did not run (already traced).
    }
    rows.finalize();
    return servers;
}

// serverId is overwritten for each server tried, also when the result is false, so use it only
// after true.
bool ThreadPool::JobsAvailable(int& serverId)
{
    EngineLocker lock(GetLock());
    for (int server : QueuedServers()) {
        serverId = server;
        if (HasSpareThreadPerServer(static_cast<size_t>(server)) > 0) {
            TW_TRACE(TS_MESSAGE, wxString::Format("Server %d can use more threads.", server));
            return true;
        }
    }
    TW_TRACE(TS_MESSAGE, "No servers found that have jobs waiting AND can use more threads.");
    return false;
}

// Returns the previous limit, or -1 if nothing was changed. Once an entry has been set with lock,
// later calls for that server are turned down.
int ThreadPool::SetMaxThreadNumber(int serverId, int allowed, bool lock)
{
    EngineLocker guard(GetLock());
    if (serverId == -1) {
        TW_TRACE(TS_WARNING, "There is no server id to reset the allowed connections");
        return -1;
    }
    SServerThreadsInfo& entry = m_serverThreads[serverId];
    if (entry.locked) {
        TW_TRACE(TS_WARNING,
                 wxString::Format(
                     "Prevented update to locked entry in Threads-per-server list: server %d, "
                     "allow connections %d",
                     serverId, entry.allowed));
        return -1;
    }
    const int previous = entry.allowed;
    entry.allowed = allowed;
    entry.locked = lock;
    TW_TRACE(TS_MESSAGE,
             wxString::Format("Threads-per-server list update: server %d, allow connections %d %s",
                              serverId, allowed, lock ? "(locked)" : ""));
    return previous;
}

void ThreadPool::SetMaxThreads(size_t n)
{
    EngineLocker lock(GetLock());
    m_maxThreads = n;
    TW_TRACE(TS_MESSAGE, wxString::Format("Maximum number of concurrent threads set to: %zu", n));
    // A higher limit may allow a thread for jobs that are already waiting. A lower one ends no
    // running thread.
    ScheduleThread();
}

size_t ThreadPool::GetMaxThreads()
{
    EngineLocker lock(GetLock());
    return m_maxThreads;
}

// Returns false if no job could be taken, which ends the retry loop in ScheduleThread.
bool ThreadPool::FailJobWithoutThread()
{
    ftpWorkerMsg* job = nullptr;
    GetJobFromQueue(&job, -1, ConfirmNone, false);
    if (!job)
        return false;
    // Code and text are filled in before the state changes, so that whoever reacts to StateFailed
    // finds them complete.
    job->resultCode = 2;
    job->text = FtpWorkerEngine::ErrorMessage(2);
    job->setState(StateFailed);
    return true;
}

// Starts at most one thread per call, and none once the pool is ending. It runs after each event
// that may call for another thread: a job queued, a new thread limit, a worker gone.
void ThreadPool::ScheduleThread()
{
    EngineLocker lock(GetLock());
    if (m_ending)
        return;
    for (;;) {
        if (GetJobQueueCount(true, -1) <= 0)
            return;
        if (m_pThreads.empty()) {
            if (AddThread(-1))
                return;
            // Nobody would ever run the waiting jobs: fail them one by one,
            // trying again for each.
            if (!FailJobWithoutThread())
                return;
            continue;
        }
        break;
    }

    bool anyWaiting = false;
    size_t paused = 0;
    wxString waiting, busy, pausedIds;
    for (ThreadPoolMsg* slot : m_pThreads) {
        const wxString id = wxString::Format(" %zu", slot->getId());
        if (anyWaiting || slot->isWaiting()) {
            anyWaiting = true;
            waiting += id;
        } else if (slot->GetThread() && slot->GetThread()->isPaused()) {
            ++paused;
            pausedIds += id;
        } else {
            busy += id;
        }
    }
    wxLogDebug("Thread states: [waiting%s] [busy%s] [paused%s].", waiting, busy, pausedIds);

    int server = -1;
    // Paused threads do not count against the maximum. With a maximum of 2 and three slots, two of
    // them paused, 3 < 2 + 2 allows one more; with four slots, 4 < 4 does not.
    if (!anyWaiting && m_pThreads.size() < paused + m_maxThreads && JobsAvailable(server))
        AddThread(server);
}

bool ThreadPool::AddThread(int serverId)
{
    EngineLocker lock(GetLock());
    // Numbers are not reused, even after a failed start, so an id passed to the exit callback can
    // only mean its own slot.
    const size_t id = m_threadCounter++;
    auto* slot = new ThreadPoolMsg(this, id, &ThreadPool::OnThreadExit, this, serverId);
    if (!slot->HasThread()) {
        TW_TRACE(TS_ERROR, "Can't create thread!");
        delete slot;
        return false;
    }
    // The slot must be in the list before the thread runs, because the exit callback looks it up
    // there by id. The lock held here keeps a fast worker from getting that far before this method
    // is done.
    m_pThreads.push_back(slot);
    TW_TRACE(TS_MESSAGE,
             wxString::Format("Added thread %zu for server %d to the pool", id, serverId));
    if (!slot->execute()) {
        TW_TRACE(TS_ERROR, "Can't create thread!");
        m_pThreads.remove(slot);
        delete slot;
        return false;
    }
    return true;
}

// With serverId -1 all slots are meant. Each one gets a job object of its own, since its private
// list owns what it holds, and gets it at the back, ahead of its other private jobs.
void ThreadPool::ResetConnections(int serverId)
{
    EngineLocker lock(GetLock());
    for (ThreadPoolMsg* slot : m_pThreads) {
        if (serverId != -1 && slot->GetServerId() != serverId)
            continue;
        auto* job = new ftpWorkerMsg(0, nullptr, FtpOptPassive);
        job->task = TaskResetConnection;
        job->confirm = ConfirmNone;
        job->deleteAfterRun = true;
        slot->AddJob(job, false, true);
    }
    // The semaphore is shared and a post wakes any waiting worker, not a chosen one. One post per
    // slot gives the slots concerned a chance to wake up.
    for (size_t i = 0; i < m_pThreads.size(); ++i)
        PostSemaphore();
}

size_t ThreadPool::ActiveJobCount()
{
    EngineLocker lock(GetLock());
    return static_cast<size_t>(
        std::count_if(m_pThreads.begin(), m_pThreads.end(),
                      [](ThreadPoolMsg* slot) { return !slot->isWaiting(); }));
}

// slotId is written only if the job is found.
bool ThreadPool::IsActiveJob(size_t jobNumber, size_t* slotId)
{
    EngineLocker lock(GetLock());
    for (ThreadPoolMsg* slot : m_pThreads) {
        ThreadPoolWorker* thread = slot->GetThread();
        if (thread && thread->GetActiveJobNumber() == static_cast<int>(jobNumber)) {
            if (slotId)
                *slotId = slot->getId();
            return true;
        }
    }
    return false;
}

size_t ThreadPool::GetThreadCount()
{
    EngineLocker lock(GetLock());
    return m_pThreads.size();
}

// The slot can end and be deleted as soon as the lock is free, so a caller should hold the lock
// for as long as it uses the pointer.
ThreadPoolMsg* ThreadPool::GetSlot(size_t slotId)
{
    EngineLocker lock(GetLock());
    for (ThreadPoolMsg* slot : m_pThreads)
        if (slot->getId() == slotId)
            return slot;
    return nullptr;
}

// ---------------------------------------------------------------------------
// ThreadPool: ending threads

void ThreadPool::OnThreadExit(size_t slotId, void* data)
{
    auto* pool = static_cast<ThreadPool*>(data);
    if (!pool)
        return;
    TW_TRACE(TS_MESSAGE, wxString::Format("Thread %zu has invoked the end callback.", slotId));
    // The workers that ended before this one are past their last use of the
    // pool: joining them here keeps ended threads from piling up while the
    // pool lives.
    pool->JoinEnded(false);
    EngineLocker lock(pool->GetLock());
    pool->RemoveThread(slotId);
    // Also after a worker that ran out of work: a job queued while it was
    // ending found it idle and started nobody else.
    pool->ScheduleThread();
}

void ThreadPool::RemoveThread(size_t slotId)
{
    EngineLocker lock(GetLock());
    auto it = std::find_if(m_pThreads.begin(), m_pThreads.end(),
                           [slotId](ThreadPoolMsg* slot) { return slot->getId() == slotId; });
    if (it == m_pThreads.end())
        return;
    TW_TRACE(TS_MESSAGE, wxString::Format("Finished thread %zu removed from pool", slotId));
    // The thread still runs the end of its exit hook and the thread
    // library's clean-up: slot and thread go once it has been joined.
    m_ended.push_back(*it);
    m_pThreads.erase(it);
    {
        // Shutdown holds this mutex until its wait has begun, so the signal cannot fall between
        // its locking and its waiting. A signal sent even earlier is missed, which costs Shutdown
        // no more than one 100 ms poll.
        std::lock_guard<std::mutex> guard(m_exitLock);
    }
    m_exitSignal.notify_all();
}

void ThreadPool::RequestEnd()
{
    EngineLocker lock(GetLock());
    // Set before the workers are told to go, so that their exit callbacks start no replacements in
    // ScheduleThread and leave the joining to Shutdown.
    m_ending = true;
    for (ThreadPoolMsg* slot : m_pThreads) {
        slot->setMustEnd();
        PostSemaphore();
    }
}

// Must be called without the pool lock and not from a worker, since it waits for all of them to
// pass through their exit callbacks. A second call, such as the one in the destructor, finds both
// lists empty and returns quickly.
void ThreadPool::Shutdown()
{
    RequestEnd();
    // Ending workers take the lock in their exit callbacks: wait without it.
    int polls = 0;
    for (;;) {
        std::vector<ThreadPoolWorker*> deaf;
        {
            EngineLocker lock(GetLock());
            if (m_pThreads.empty())
                break;
            // Posted again in every round, because one worker may use up several posts and leave
            // another one asleep.
            for (size_t i = 0; i < m_pThreads.size(); ++i)
                PostSemaphore();
            // Reached once, after about 5 seconds (51 polls of 100 ms) if no exit cuts a wait
            // short. The warnings below follow at polls 101, 151 and so on.
            if (polls == kEndRequestPolls) {
                TW_TRACE(TS_VERBOSE,
                         wxString::Format("Killing threads: pool_size %zu, loop_count %d.",
                                          m_pThreads.size(), polls));
                for (ThreadPoolMsg* slot : m_pThreads) {
                    TW_TRACE(
                        TS_WARNING,
                        wxString::Format("Thread %d has not respond to end request, call delete.",
                                         static_cast<int>(slot->getId())));
                    if (slot->GetThread())
                        deaf.push_back(slot->GetThread());
                }
            } else if (polls > kEndRequestPolls && (polls - kEndRequestPolls) % 50 == 0) {
                for (ThreadPoolMsg* slot : m_pThreads)
                    TW_TRACE(TS_WARNING, wxString::Format("Still waiting for thread %zu to end.",
                                                          slot->getId()));
            }
        }
        // The thread library asks a joinable thread and waits for it in one
        // call: without the lock, which the ending thread needs. The thread
        // objects stay, because only this function joins while the pool
        // ends.
        for (ThreadPoolWorker* thread : deaf)
            thread->Delete(nullptr, wxTHREAD_WAIT_DEFAULT);
        std::unique_lock<std::mutex> wait(m_exitLock);
        m_exitSignal.wait_for(wait, std::chrono::milliseconds(100));
        ++polls;
    }
    // Every worker has left the pool; what remains of them in the thread
    // library (and in the C library's per-thread clean-up) ends here, before
    // the pool, the engine or the process can go.
    JoinEnded(true);
}

void ThreadPool::JoinEnded(bool shuttingDown)
{
    std::list<ThreadPoolMsg*> ended;
    {
        EngineLocker lock(GetLock());
        // While the pool ends, Shutdown alone joins: it may be waiting inside
        // the thread library for one of these threads.
        if (m_ending && !shuttingDown)
            return;
        // The list is emptied under the lock, so each slot is joined by one caller only. Getting
        // the lock also means that the threads listed have finished their ScheduleThread call in
        // OnThreadExit, which holds it throughout.
        ended.swap(m_ended);
    }
    for (ThreadPoolMsg* slot : ended) {
        // The thread goes before its slot, because it uses the slot through m_poolMsg while it
        // runs.
        slot->JoinThread();
        delete slot;
    }
}
