#include "FtpWorkerEngine.h"

#include "AutoTransferModeManager.h"
#include "DownloadTarget.h"
#include "TransferTasks.h"
#include "TransferTrace.h"
#include "ftpWorkerThread.h"
#include "ftpWorkerThreadPool.h"

#include <wx/intl.h>
#include <wx/log.h>

namespace {

bool isFinalState(long state)
{
    return state == StateCompleted || state == StateFailed || state == StateCancelled ||
           state == StateSkipped;
}

// A cancelled job never continues from the bytes its download kept beside
// the local file: the temporary file its paused worker recorded goes (only
// that file, by its identity; a twin download's file to the same local path
// is not this job's). A worker that stops the job on its own removes what it
// wrote itself; it records a kept file only under the engine's lock, which
// the cancel holds too.
void removePartialFile(ftpWorkerMsg& job)
{
    if (!TransferTaskOf(job.task).partialBesideTarget || job.keptDownload.empty())
        return;
    transferfiles::DownloadTarget::RemoveKept(job.keptDownload);
    job.keptDownload = transferfiles::KeptFile();
}

// A record that goes takes the temporary file it kept along: nobody could
// resume from it any more.
void deleteJob(ftpWorkerMsg* job)
{
    removePartialFile(*job);
    delete job;
}

// Cancels the job unless its worker is putting an upload's file in place,
// which runs to its end: the job then only learns that the cancel came.
bool cancelUnlessPlacing(ftpWorkerMsg& job, bool silence = true)
{
    // Under the data gate the worker either has not begun the final step,
    // and will find the job cancelled, or has, and reads the note when the
    // file stands in its place: one end is announced, the one that happened.
    const std::lock_guard<std::mutex> gate(job.DataGate());
    if (job.finalStepBegun) {
        TW_TRACE(TS_MESSAGE, wxString::Format("Job %zu is putting its file in place; the cancel "
                                              "comes too late to stop it.",
                                              job.jobNumber));
        job.cancelCameLate = true;
        return false;
    }
    if (silence)
        job.Silence();
    job.setState(StateCancelled);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

FtpWorkerEngine::FtpWorkerEngine(int /*unused*/)
{
    // The trace facility and the base library's per-thread bookkeeping (its
    // untranslated-text store) are set up on first use without a lock: make
    // that first use here, on the owner's thread, before any worker exists.
    TraceSystem::GetInstance();
    (void)GetProtocolDescription(ProtocolFtp);
    // Bound through the virtual slot, so a derived client's override gets it.
    Bind(twEVT_WORKER_ASKCONFIRM, &FtpWorkerEngine::OnAskConfirm, this);
    pool = new ThreadPool(this);
}

FtpWorkerEngine::~FtpWorkerEngine()
{
    ReleaseThreads(false);
    EngineLocker lock(engineMutex);
    TW_TRACE(TS_MESSAGE, "Clear job queue and job message list");
    deleteJobMessageMap();
}

bool FtpWorkerEngine::NeedsConfirmation(ftpWorkerMsg* /*job*/)
{
    return false;
}

void FtpWorkerEngine::OnAskConfirm(wxThreadEvent& /*event*/) {}

ThreadPoolWorker* FtpWorkerEngine::CreateWorkerThread(ThreadPoolMsg* slot,
                                                      ThreadExitCallback onExit, void* exitData)
{
    return new FtpWorkerThread(slot, onExit, exitData);
}

void FtpWorkerEngine::ReleaseThreads(bool recreate)
{
    ThreadPool* old;
    {
        EngineLocker lock(engineMutex);
        old = pool;
        if (old) {
            // A worker told to end leaves its job unfinished: nobody must
            // wait for its end, and its command stops at the next check.
            for (auto& [number, job] : jobs_map) {
                if (!job)
                    continue;
                if (old->IsActiveJob(number)) {
                    job->Silence();
                    if (job->state.load() < StateCompleted)
                        job->setState(StateCancelled);
                } else if (!recreate) {
                    job->Silence();
                }
            }
            old->RequestEnd();
        }
    }
    if (old) {
        // A worker may be inside a client callback that waits for the thread
        // running this: let it go before waiting for it.
        if (releaseWaitersCallback)
            releaseWaitersCallback(releaseWaitersData);
        old->Shutdown();
        {
            EngineLocker lock(engineMutex);
            pool = recreate ? new ThreadPool(this) : nullptr;
        }
        delete old;
    } else if (recreate) {
        EngineLocker lock(engineMutex);
        pool = new ThreadPool(this);
    }
    CAutoTransferModeManager::ReleaseInstance();
}

void FtpWorkerEngine::deleteJobMessageMap()
{
    EngineLocker lock(engineMutex);
    for (auto& [number, job] : jobs_map) {
        // A private reset job is its worker's to delete.
        if (job && !TransferTaskOf(job->task).resetsConnection) {
            TW_TRACE(TS_VERBOSE, wxString::Format("Delete job %zu.", number));
            deleteJob(job);
        }
    }
    jobs_map.clear();
    parkedJobs.clear();
}

// ---------------------------------------------------------------------------
// Jobs

void FtpWorkerEngine::AddJob(ftpWorkerMsg* job, bool /*lockEngine*/, bool mapOnly)
{
    if (!job)
        return;
    EngineLocker lock(engineMutex);
    // A fresh number may be taken as well (numbers handed out by a client
    // that counts on its own): keep drawing until one is free.
    while (jobs_map.count(job->jobNumber))
        job->jobNumber = nextJobNumber++;
    jobs_map[job->jobNumber] = job;
    if (!mapOnly && pool)
        pool->AddJobToQueue(job, true);
}

ftpWorkerMsg* FtpWorkerEngine::GetMsgByNumber(size_t jobNumber, bool* parked)
{
    EngineLocker lock(engineMutex);
    auto it = jobs_map.find(jobNumber);
    if (it == jobs_map.end() || !it->second)
        return nullptr;
    if (parked)
        *parked = parkedJobs.count(jobNumber) != 0;
    return it->second;
}

bool FtpWorkerEngine::SafeCleanUp(size_t jobNumber, bool keepRecord, bool force)
{
    EngineLocker lock(engineMutex);
    for (auto it = parkedJobs.begin(); it != parkedJobs.end();) {
        if ((pool && pool->IsActiveJob(it->first)) || it->second->IsBeingAnnounced()) {
            ++it;
            continue;
        }
        auto entry = jobs_map.find(it->first);
        if (entry != jobs_map.end() && entry->second == it->second)
            jobs_map.erase(entry);
        deleteJob(it->second);
        it = parkedJobs.erase(it);
    }

    auto it = jobs_map.find(jobNumber);
    if (it == jobs_map.end() || !it->second)
        return true;
    ftpWorkerMsg* job = it->second;
    if (keepRecord) {
        // The caller owns the record now: a parked entry must not delete it.
        jobs_map.erase(it);
        parkedJobs.erase(jobNumber);
        return true;
    }
    // Held by a worker, or announced right now (a callback on some thread
    // may be reading it): parked until a later clean-up.
    const bool held = pool && pool->IsActiveJob(jobNumber);
    if (!force && (held || job->IsBeingAnnounced())) {
        if (held && job->state.load() == StatePaused) {
            // Nobody could resume it once parked: its worker would wait for
            // ever. The caller has given it up, so it is cancelled.
            TW_TRACE(TS_MESSAGE,
                     wxString::Format("Cancel paused job %zu, which is cleaned up.", jobNumber));
            job->Silence();
            job->setState(StateCancelled);
        }
        parkedJobs[jobNumber] = job;
        return false;
    }
    jobs_map.erase(it);
    parkedJobs.erase(jobNumber);
    deleteJob(job);
    return true;
}

void FtpWorkerEngine::RemoveJobFromMap(size_t jobNumber, const ftpWorkerMsg* record)
{
    EngineLocker lock(engineMutex);
    auto it = jobs_map.find(jobNumber);
    if (it == jobs_map.end() || (record && it->second != record))
        return;
    parkedJobs.erase(jobNumber);
    jobs_map.erase(it);
}

bool FtpWorkerEngine::SafeRestoreJob(size_t jobNumber)
{
    EngineLocker lock(engineMutex);
    if (jobs_map.count(jobNumber) && !parkedJobs.count(jobNumber))
        return true;
    auto it = parkedJobs.find(jobNumber);
    if (it != parkedJobs.end()) {
        jobs_map[jobNumber] = it->second;
        parkedJobs.erase(it);
        TW_TRACE(TS_MESSAGE, wxString::Format("Restored job %zu to the jobs map.", jobNumber));
        return true;
    }
    TW_TRACE(
        TS_WARNING,
        wxString::Format("Could not restored job %zu to jobs-map. To-be-deleted queue size: %d.",
                         jobNumber, static_cast<int>(parkedJobs.size())));
    return false;
}

void FtpWorkerEngine::CancelJob(size_t jobNumber, bool cleanUp)
{
    EngineLocker lock(engineMutex);
    bool parked = false;
    ftpWorkerMsg* job = GetMsgByNumber(jobNumber, &parked);
    // A parked job that has not finished still has a worker on it, which
    // only the cancellation stops; a finished one is as good as gone.
    if (!job || (parked && job->state.load() > StateTransferring)) {
        TW_TRACE(TS_WARNING,
                 wxString::Format(
                     "Tried to cancel job %zu, but the job could not be found in the jobs_map.",
                     jobNumber));
        return;
    }
    const StateType previous = job->state.load();
    if (previous > StateTransferring)
        return;
    if (!cancelUnlessPlacing(*job))
        return;
    TW_TRACE(TS_MESSAGE, wxString::Format("Canceled job %zu (previous state %d)", jobNumber,
                                          static_cast<int>(previous)));
    if (pool)
        pool->DeleteJobFromQueue(jobNumber);
    removePartialFile(*job);
    if (cleanUp)
        SafeCleanUp(jobNumber, false, false);
}

void FtpWorkerEngine::CancelAllJobs()
{
    cancelAllPending = true;
    if (cancelAllCallback && !cancelAllCallback(cancelAllData))
        return;

    std::vector<size_t> visited;
    {
        EngineLocker lock(engineMutex);
        if (pool)
            pool->DeleteAllJobsFromQueue();
        visited.reserve(jobs_map.size());
        for (auto& [number, job] : jobs_map) {
            visited.push_back(number);
            if (!job)
                continue;
            const StateType previous = job->state.load();
            if (previous < StateCompleted) {
                TW_TRACE(TS_MESSAGE, wxString::Format("Cancel job %zu (previous state %d)", number,
                                                      static_cast<int>(previous)));
                if (!cancelUnlessPlacing(*job, false))
                    continue;
                removePartialFile(*job);
            }
        }
    }
    // The cancellations have been announced (with the records still there
    // to look at); now the jobs go.
    EngineLocker lock(engineMutex);
    for (size_t number : visited)
        SafeCleanUp(number, false, false);
    if (pool)
        pool->ResetConnections(-1);
}

void FtpWorkerEngine::SilenceAllJobs()
{
    EngineLocker lock(engineMutex);
    for (auto& [number, job] : jobs_map)
        if (job)
            job->Silence();
}

bool FtpWorkerEngine::PauseJob(size_t jobNumber)
{
    EngineLocker lock(engineMutex);
    ftpWorkerMsg* job = GetMsgByNumber(jobNumber);
    if (!job) {
        TW_TRACE(TS_WARNING, wxString::Format("Can't find job %zu.", jobNumber));
        return false;
    }
    const StateType state = job->state.load();
    const bool pausable =
        state == StateQueued || state == StateStarted || state == StateTransferring;
    if (pausable && job->protocol != ProtocolZentra) {
        TW_TRACE(TS_MESSAGE, wxString::Format("Pausing job %zu with state %d.", jobNumber,
                                              static_cast<int>(state)));
        job->setState(StatePaused);
        // The announcement waits for the engine's lock to go; before that
        // the block its worker has under way lands, and every later one
        // finds the job paused: once the pause is announced, the job's file
        // stands still.
        {
            const std::lock_guard<std::mutex> landed(job->DataGate());
        }
        if (pool)
            pool->DeleteJobFromQueue(jobNumber);
        return true;
    }
    TW_TRACE(TS_MESSAGE,
             wxString::Format("Can't PAUSE job %zu with state %d and protocol %d.", jobNumber,
                              static_cast<int>(state), static_cast<int>(job->protocol)));
    return false;
}

bool FtpWorkerEngine::ResumeJob(size_t jobNumber)
{
    EngineLocker lock(engineMutex);
    bool parked = false;
    ftpWorkerMsg* job = GetMsgByNumber(jobNumber, &parked);
    if (!job || parked)
        return false;
    const StateType state = job->state.load();
    if (state >= StateCompleted) {
        TW_TRACE(TS_MESSAGE, wxString::Format("Can't RESUME job %zu with state %d.", jobNumber,
                                              static_cast<int>(state)));
        return false;
    }
    if (pool && pool->IsActiveJob(jobNumber)) {
        // The worker sets the final state without the engine's lock: only a
        // job that is still paused goes back to started, or a job finished
        // a moment ago would look active again with nobody working on it.
        StateType expected = StatePaused;
        if (job->state.compare_exchange_strong(expected, StateStarted))
            job->sendEvent();
        return expected < StateCompleted;
    }
    job->state = StateQueued;
    if (pool)
        pool->AddJobToQueue(job, true);
    return true;
}

size_t FtpWorkerEngine::PauseAllJobs(bool pause)
{
    EngineLocker lock(engineMutex);
    std::vector<size_t> numbers;
    for (auto& [number, job] : jobs_map)
        numbers.push_back(number);
    size_t done = 0;
    for (size_t number : numbers)
        if (pause ? PauseJob(number) : ResumeJob(number))
            ++done;
    return done;
}

void FtpWorkerEngine::CleanUp(size_t jobNumber, const wxThreadEvent& statusEvent)
{
    TW_TRACE(TS_MESSAGE, wxString::Format("Cleaning up job %zu", jobNumber));
    if (isFinalState(statusEvent.GetExtraLong()))
        SafeCleanUp(jobNumber, false, false);
}

// ---------------------------------------------------------------------------
// Queue access

bool FtpWorkerEngine::AddJobToQ(ftpWorkerMsg* job)
{
    if (cancelAllPending)
        return false;
    EngineLocker lock(engineMutex);
    if (pool)
        pool->AddJobToQueue(job, true);
    return true;
}

bool FtpWorkerEngine::GetFromQ(size_t* jobNumber, ConfirmType confirm)
{
    EngineLocker lock(engineMutex);
    return pool && pool->GetJobFromQueue(jobNumber, confirm);
}

void FtpWorkerEngine::RemoveFromQ(size_t jobNumber)
{
    EngineLocker lock(engineMutex);
    if (pool)
        pool->DeleteJobFromQueue(jobNumber);
}

size_t FtpWorkerEngine::GetJobQueueCount(bool runnableOnly)
{
    EngineLocker lock(engineMutex);
    const int count = pool ? pool->GetJobQueueCount(runnableOnly, -1) : 0;
    const size_t result = count > 0 ? static_cast<size_t>(count) : 0;
    wxLogDebug("Waiting jobs in queue: %zu", result);
    return result;
}

size_t FtpWorkerEngine::GetActiveJobCount()
{
    EngineLocker lock(engineMutex);
    const size_t count = pool ? pool->ActiveJobCount() : 0;
    wxLogDebug("Jobs being executed: %zu", count);
    return count;
}

void FtpWorkerEngine::ResetConnections(int serverId)
{
    EngineLocker lock(engineMutex);
    if (pool)
        pool->ResetConnections(serverId);
}

// ---------------------------------------------------------------------------
// Limits and settings

void FtpWorkerEngine::SetMaxThreadNumber(size_t n)
{
    EngineLocker lock(engineMutex);
    if (pool)
        pool->SetMaxThreads(n);
}

int FtpWorkerEngine::SetThreadNumber(int serverId, int allowed)
{
    EngineLocker lock(engineMutex);
    return pool ? pool->SetMaxThreadNumber(serverId, allowed, false) : -1;
}

void FtpWorkerEngine::SetCancelAllCallback(bool (*callback)(void*), void* data)
{
    cancelAllCallback = callback;
    cancelAllData = data;
}

void FtpWorkerEngine::SetReleaseWaitersCallback(void (*callback)(void*), void* data)
{
    releaseWaitersCallback = callback;
    releaseWaitersData = data;
}

bool FtpWorkerEngine::IsCancelled()
{
    EngineLocker lock(engineMutex);
    if (!cancelAllPending)
        return false;
    if (loopDepth <= 1)
        cancelAllPending = false;
    return true;
}

bool FtpWorkerEngine::SetTransferExtensions(const std::vector<wxString>& patterns)
{
    return CAutoTransferModeManager::GetInstance()->Init(patterns);
}

// ---------------------------------------------------------------------------
// Client ids

size_t FtpWorkerEngine::EraseClientJobs(size_t clientId, long subClientId)
{
    EngineLocker lock(engineMutex);
    std::vector<size_t> matching;
    for (auto& [number, job] : jobs_map) {
        if (!job)
            continue;
        const bool match =
            subClientId == -1 ? job->clientId == clientId : job->subClientId == subClientId;
        if (match)
            matching.push_back(number);
    }
    for (size_t number : matching) {
        auto it = jobs_map.find(number);
        if (it == jobs_map.end() || !it->second)
            continue;
        if (it->second->state.load() < StateCompleted)
            CancelJob(number, true);
        else
            SafeCleanUp(number, false, false);
    }
    return matching.size();
}

size_t FtpWorkerEngine::SearchJobQonClientId(size_t clientId)
{
    size_t count = 0;
    {
        EngineLocker lock(engineMutex);
        for (auto& [number, job] : jobs_map)
            if (job && job->clientId == clientId && !parkedJobs.count(number))
                ++count;
    }
    TW_TRACE(TS_VERBOSE,
             wxString::Format("Number of jobs with client_id '%zu': %zu", clientId, count));
    return count;
}

bool FtpWorkerEngine::ExistsClientIDInQueue(size_t clientId, size_t exceptJob)
{
    EngineLocker lock(engineMutex);
    for (auto& [number, job] : parkedJobs)
        if (job && job->clientId == clientId && (exceptJob == 0 || number != exceptJob))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Statistics

bool FtpInfo::needsRefresh(int ms)
{
    const wxDateTime now = wxDateTime::UNow();
    if (lastRefresh.IsValid() && (now - lastRefresh).GetMilliseconds() < ms)
        return false;
    lastRefresh = now;
    return true;
}

bool FtpWorkerEngine::GetInfoQ(FtpInfo* info, bool throttle)
{
    EngineLocker lock(engineMutex);
    if (jobs_map.empty()) {
        info->valid = false;
        return true;
    }
    if (throttle && !info->needsRefresh(200))
        return false;

    const wxDateTime refreshed = throttle ? info->lastRefresh : wxDateTime::UNow();
    *info = FtpInfo();
    info->valid = true;
    info->lastRefresh = refreshed;
    info->jobCount = jobs_map.size();

    for (auto& [number, job] : jobs_map) {
        if (!job)
            continue;
        switch (job->state.load()) {
        case StatePaused:
            ++info->pausedCount;
            break;
        case StateQueued:
            ++info->queuedCount;
            break;
        case StateCompleted:
            ++info->completedCount;
            break;
        case StateFailed:
        case StateCancelled:
        case StateSkipped:
            ++info->failedCount;
            break;
        case StateStarted:
        case StateTransferring: {
            const TransferTask& task = TransferTaskOf(job->task);
            if (task.resetsConnection)
                break;
            if (job->confirm == ConfirmAsk && job->conflictStatus != 2) {
                ++info->pausedCount;
                break;
            }
            ++info->activeCount;
            const bool attachment =
                (job->options & (FtpOptAttachmentInMemory | FtpOptAttachmentToFile)) != 0;
            switch (task.statistics) {
            case TaskStatistics::Upload:
                info->uploadBytesDone += static_cast<uint64_t>(job->bytesDone.load());
                info->uploadBytesTotal += static_cast<uint64_t>(job->bytesTotal.load());
                info->uploadSpeed += job->getSpeed();
                break;
            case TaskStatistics::DownloadWhenAttachment:
                if (!attachment)
                    break;
                [[fallthrough]];
            case TaskStatistics::Download:
                info->downloadBytesDone += static_cast<uint64_t>(job->bytesDone.load());
                info->downloadBytesTotal += static_cast<uint64_t>(job->bytesTotal.load());
                info->downloadSpeed += job->getSpeed();
                break;
            case TaskStatistics::NotCounted:
                break;
            case TaskStatistics::Unlisted:
                wxLogDebug("FtpWorkerEngine::GetInfoQ() didn't define a case for tasktype: %d",
                           static_cast<int>(job->task));
                break;
            }
            break;
        }
        }
    }
    return true;
}
