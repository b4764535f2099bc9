#include "FtpWorkerEngine.h"

#include "AutoTransferModeManager.h"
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
            delete job;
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
        delete it->second;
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
    delete job;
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
    TW_TRACE(TS_MESSAGE, wxString::Format("Canceled job %zu (previous state %d)", jobNumber,
                                          static_cast<int>(previous)));
    job->Silence();
    job->setState(StateCancelled);
    if (pool)
        pool->DeleteJobFromQueue(jobNumber);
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
                job->setState(StateCancelled);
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

// ---------------------------------------------------------------------------
// Texts and protocol names

namespace {

// Texts for libcurl's result codes 1 to 79: "" has no text, null takes the
// fallback sentence.
const char* const kErrorTexts[] = {
    /* 1 */ wxTRANSLATE("The specified protocol is not supported. Please check your server "
                        "settings and try again. If you are sure you have selected the correct "
                        "protocol, please contact the server administrator."),
    /* 2 */
    wxTRANSLATE("An internal error occurred. If this problem persists, please save any work and "
                "restart the application."),
    /* 3 */ wxTRANSLATE("The URL is not properly formatted."),
    /* 4 */ "",
    /* 5 */
    wxTRANSLATE("The program could not find the proxy host you are trying to use. Double-check "
                "your proxy settings to make sure everything is entered correctly."),
    /* 6 */
    wxTRANSLATE(
        "The program could not find the specified server. Check your server settings. If you are "
        "sure you have entered the correct information, contact the server administrator."),
    /* 7 */
    wxTRANSLATE("There was a problem connecting to your host or proxy. Please check your server "
                "settings and try again. If you are sure you have entered the correct information, "
                "please contact your network administrator or the server administrator."),
    /* 8 */
    wxTRANSLATE("The program got a strange or invalid response from the server. This is probably "
                "due to a configuration error on the remote server."),
    /* 9 */
    wxTRANSLATE("Access denied. Make sure you have entered the correct login information in your "
                "server settings and try again. If you are sure you have entered the correct "
                "information, contact the server administrator to resolve this issue."),
    /* 10 */ "",
    /* 11 */
    wxTRANSLATE("The program sent the password to your server, but received an abnormal response. "
                "If this problem persists, please contact the server administrator."),
    /* 12 */
    wxTRANSLATE("The Program sent the username to your server, but received an abnormal response. "
                "If this problem persists, contact the server administrator."),
    /* 13 */
    wxTRANSLATE("Your server did not send back a usable response back when trying to use PASV or "
                "EPSV, and therefore the program cannot continue. Something may not be configured "
                "correctly on your server."),
    /* 14 */ wxTRANSLATE("Failed to parse a server 227-line response to a PASV command."),
    /* 15 */ wxTRANSLATE("An internal failure to look up the host used for the new connection."),
    /* 16 */
    wxTRANSLATE("Your server sent a bad return code when trying to use PASV or EPSV, and therefore "
                "the program cannot continue. Something may not be configured correctly on your "
                "server. Please contact the server administrator."),
    /* 17 */
    wxTRANSLATE("Received an error when trying to set the transfer mode to binary. Please contact "
                "the server administrator to resolve this issue."),
    /* 18 */
    wxTRANSLATE("Warning, a file transfer was shorter or longer than expected. This warning is not "
                "uncommon for a transfer that you paused and resumed and need not indicate a "
                "problem. In any other situation, the warning should not be ignored, but try "
                "tranfering the file again."),
    /* 19 */
    wxTRANSLATE("Received an abnormal reply to a RETR command. This happens e.g. when the server "
                "sends fewer bytes than expected. Typical situations are listings of empty "
                "directories or downloads of hidden file (filename starting with a '.')."),
    /* 20 */
    wxTRANSLATE("After completing the file transfer, the FTP server did not respond with a proper "
                "'Transfer successful' code. Your files may have been transferred properly, but "
                "this indicates a problem on the server. You should contact your host provider if "
                "problems persist."),
    /* 21 */
    wxTRANSLATE("When sending custom QUOTE commands to the remote server, one of the commands "
                "returned a 400 or higher error code."),
    /* 22 */ wxTRANSLATE("The HTTP server returns a 400 or higher error code."),
    /* 23 */
    wxTRANSLATE("There was an error writing to a local file. It may be locked by another program, "
                "the path may not exists or you may not have sufficient permissions."),
    /* 24 */ "",
    /* 25 */
    wxTRANSLATE("The server denied the STOR operation. Please check your login information in your "
                "server settings. If you are sure you have entered the correct information, check "
                "your permissions with the server administrator."),
    /* 26 */
    wxTRANSLATE("An error occurred while trying to read a local file. Please restart the program "
                "and try again."),
    /* 27 */
    wxTRANSLATE(
        "Out of memory. A memory allocation request failed. Restart the program and try again."),
    /* 28 */ wxTRANSLATE("Sorry, the action you are trying to complete has timed out."),
    /* 29 */
    wxTRANSLATE("Failed to set ASCII transfer type (TYPE A). If this problem persists, please "
                "contact the server administrator."),
    /* 30 */
    wxTRANSLATE("The  server returned and error on the PORT command. Check the settings for this "
                "server and try again using PASSIVE FTP mode."),
    /* 31 */
    wxTRANSLATE("Your server returned an error when sending the REST command. Please contact the "
                "server administrator, as this indicates a problem with the server."),
    /* 32 */
    wxTRANSLATE("The FTP 'SIZE' command returned an error. Please contact the server administrator "
                "to make sure their FTP server supports it."),
    /* 33 */ wxTRANSLATE("The HTTP server does not support or accept range requests."),
    /* 34 */
    wxTRANSLATE("An error occurred that was probably caused by an internal mix-up. Please restart "
                "Portwell and try again."),
    /* 35 */
    wxTRANSLATE("There has been a problem negotiating an SSL or TLS connection. The program cannot "
                "continue. Please contact your hosting host provider."),
    /* 36 */ wxTRANSLATE("Attempting FTP resume beyond file size."),
    /* 37 */
    wxTRANSLATE("A file given with FILE:// could not be opened. Most probably because the file "
                "path does not identify an existing file or permission is denied."),
    /* 38 */ wxTRANSLATE("LDAP cannot bind. LDAP bind operation failed."),
    /* 39 */ wxTRANSLATE("LDAP search failed."),
    /* 40 */ wxTRANSLATE("The LDAP library was not found."),
    /* 41 */ wxTRANSLATE("A required LDAP function was not found."),
    /* 42 */ wxTRANSLATE("Aborted by callback function."),
    /* 43 */
    wxTRANSLATE("Internal error: A function was called with a bad parameter. Restart the program "
                "and try again. If the problem persists, please report this to technical support."),
    /* 44 */ "",
    /* 45 */ wxTRANSLATE("A specified outgoing interface could not be used."),
    /* 46 */ "",
    /* 47 */ wxTRANSLATE("Too many redirects."),
    /* 48 */ wxTRANSLATE("Requested option for Telnet is not recognized/known."),
    /* 49 */ wxTRANSLATE("A Telnet option string was illegally formatted."),
    /* 50 */ "",
    /* 51 */
    wxTRANSLATE("Could not certify your server's SSL certificate. Please contact the server "
                "administrator to resolve this issue."),
    /* 52 */
    wxTRANSLATE(
        "The program expected a response from your server, but your server did not respond. This "
        "could be caused by a communication problem. Reconnect to your server and try again."),
    /* 53 */ wxTRANSLATE("The specified crypto engine was not found."),
    /* 54 */ wxTRANSLATE("Failed setting the selected SSL crypto engine as default."),
    /* 55 */
    wxTRANSLATE(
        "There was a problem sending data across the network. Check your system for firewalls and "
        "antivirus programs that may be blocking the program's network access."),
    /* 56 */
    wxTRANSLATE("There was a problem receiving data across the network. Check your system for "
                "firewalls and antivirus programs that may be blocking the program's network "
                "access. You could also try to change the Passive mode setting for this server."),
    /* 57 */
    wxTRANSLATE(
        "That particular share is in use. Please reestablish a connection or try again later."),
    /* 58 */
    wxTRANSLATE("There is a problem with the local client certificate. Please check your security "
                "settings and/or contact your server administrator."),
    /* 59 */ wxTRANSLATE("Could not use specified cipher."),
    /* 60 */
    wxTRANSLATE("The certificate for this server cannot be authenticated, which may make your "
                "connection less secure. You can allow \"insecure\" certificates for this server "
                "in the My Servers window."),
    /* 61 */
    wxTRANSLATE("Unrecognized transfer encoding. Please check your connection and server settings "
                "and try again."),
    /* 62 */ wxTRANSLATE("Invalid LDAP URL."),
    /* 63 */ wxTRANSLATE("You have reached or exceeded your maximum file size or capacity."),
    /* 64 */ wxTRANSLATE("Requested FTP SSL level failed."),
    /* 65 */ wxTRANSLATE("Data rewind operation failed when doing a send operation."),
    /* 66 */ wxTRANSLATE("Initiating the SSL Engine failed."),
    /* 67 */
    wxTRANSLATE("The remote server denied login. Your username and/or password is not correct, or "
                "attempting more concurrent connections than the server allows."),
    /* 68 */ nullptr,
    /* 69 */ nullptr,
    /* 70 */ nullptr,
    /* 71 */ nullptr,
    /* 72 */ nullptr,
    /* 73 */ nullptr,
    /* 74 */ nullptr,
    /* 75 */ nullptr,
    /* 76 */ nullptr,
    /* 77 */ nullptr,
    /* 78 */ nullptr,
    /* 79 */
    wxTRANSLATE(
        "An unspecified error occurred during the SSH session. Restart the program and try again."),
};

} // namespace

wxString FtpWorkerEngine::ErrorMessage(int code)
{
    const int count = static_cast<int>(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]));
    const char* entry = code >= 1 && code <= count ? kErrorTexts[code - 1] : nullptr;
    wxString text;
    if (!entry)
        text = wxString::Format(wxGetTranslation("An unexpected error occurred: %d."), code);
    else if (*entry)
        text = wxGetTranslation(entry);
    const wxString result = wxString::Format(wxGetTranslation("%s [%d]"), text, code);
    TW_TRACE(TS_ERROR, wxString::Format("Message to user: \"%s\".", result));
    return result;
}

wxString FtpWorkerEngine::GetProtocolDescription(EFtpWorkerProtocols protocol)
{
    switch (protocol) {
    case ProtocolFtp:
        return _("FTP");
    case ProtocolSftp:
        return _("SFTP over SSH, standard port is 22");
    case ProtocolFtpsImplicit:
        return _("FTPS over TSL/SSL (implicit encryption)");
    case ProtocolFtpsSsl:
        return _("FTPS over SSL (explicit encryption)");
    case ProtocolFtpsTls:
        return _("FTPS over TLS (explicit encryption)");
    case ProtocolHttp:
        return _("HTTP, standard port is 80");
    case ProtocolHttps:
        return _("HTTPS, standard port is 443");
    case ProtocolZentra:
        return _("Tarnwick Zentra");
    }
    return wxString();
}

wxString FtpWorkerEngine::GetProtocolStrForURL(EFtpWorkerProtocols protocol)
{
    switch (protocol) {
    case ProtocolFtp:
    case ProtocolFtpsSsl:
    case ProtocolFtpsTls:
        // Explicit encryption is negotiated on the plain control connection.
        return "ftp";
    case ProtocolSftp:
        return "sftp";
    case ProtocolFtpsImplicit:
        return "ftps";
    case ProtocolHttp:
        return "http";
    case ProtocolHttps:
        return "https";
    case ProtocolZentra:
        break;
    }
    return wxString();
}

int FtpWorkerEngine::GetProtocolsCount()
{
    return 8;
}
