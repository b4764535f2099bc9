/*
 * Runs transfer jobs on a pool thread, reusing one curl session for consecutive jobs of the same
 * server. Serve waits on the pool's semaphore, takes jobs through FindJob, has CheckConflict look
 * for an existing target where confirmation is needed, and passes the rest to doTransfer, which
 * runs the matching command. m_currentJob is the state these steps share. A connection error leads
 * to ConnectionErrorHandler, which either queues the job again with the server limited to one
 * connection or lets it fail.
 */
#include "ftpWorkerThread.h"

#include "FtpWorkerEngine.h"
#include "TransferRemoteCheck.h"
#include "TransferTasks.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBase.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <memory>

#include <sys/stat.h>

namespace {

bool isHttpProtocol(EFtpWorkerProtocols protocol)
{
    return protocol == ProtocolHttp || protocol == ProtocolHttps;
}

void failUnknownTask(ftpWorkerMsg* job)
{
    // Code and text are filled in before the state changes, so whoever reacts to StateFailed finds
    // the cause already there.
    job->resultCode = -1;
    job->text = _("Unregnized FTP job type.");
    job->setState(StateFailed);
    TW_TRACE(TS_ERROR, "Undefined job type!");
}

} // namespace

FtpWorkerThread::FtpWorkerThread(ThreadPoolMsg* slot, ThreadExitCallback onExit, void* onExitData)
    : ThreadPoolWorker(slot, onExit, onExitData), m_curlInfo(new FtpCurlInfo(slot))
{
}

FtpWorkerThread::~FtpWorkerThread()
{
    // Null once OnExit has run, and deleting null does nothing; otherwise the session is released
    // here.
    delete m_curlInfo;
}

bool FtpWorkerThread::MustEndCallBack(void* thread)
{
    // The command calls this static function with the pointer RunCommand gave it, which must
    // therefore be a FtpWorkerThread. True asks the running transfer to stop.
    auto* self = static_cast<FtpWorkerThread*>(thread);
    const bool end = self->m_poolMsg->mustEnd() || self->TestDestroy();
    if (end)
        TW_TRACE(TS_MESSAGE,
                 wxString::Format("MustEnd() called on thread %zu", self->m_poolMsg->getId()));
    return end;
}

bool FtpWorkerThread::CheckEnd()
{
    if (m_poolMsg->mustEnd()) {
        // Asked to end (the pool shuts down): no further job is taken.
        TW_TRACE(TS_MESSAGE,
                 wxString::Format("Thread %zu was *ASKED* to end.", m_poolMsg->getId()));
        return true;
    }
    if (TestDestroy()) {
        TW_TRACE(TS_WARNING,
                 wxString::Format("Thread %zu was *FORCED* to end.", m_poolMsg->getId()));
        return true;
    }
    return false;
}

wxThread::ExitCode FtpWorkerThread::Serve()
{
    ThreadPool* pool = m_poolMsg->GetPool();
    FtpWorkerEngine* engine = pool->GetEngine();
    m_idleCycles = 0;
    m_userAgent = engine->userAgent;
    m_curlInfo->m_limits = engine->transferLimits;

    // A job taken but not run when the thread has to stop: a record only
    // this worker knows of goes with it.
    auto dropCurrentJob = [this, engine] {
        // The pointer is kept locally because clearing m_currentJob comes first: no one should
        // find a record there that is about to be deleted. Jobs without deleteAfterRun are left
        // alone.
        ftpWorkerMsg* job = m_currentJob;
        SetCurrentJob(nullptr);
        if (job && job->deleteAfterRun) {
            engine->RemoveJobFromMap(job->jobNumber, job);
            delete job;
        }
    };

    // Counts waits in a row that brought no job. With a limit of 3, the counter reaches 3 after
    // the third fruitless wait and the thread ends; one job found sets it back to 0.
    while (m_idleCycles < kIdleCycles) {
        SetCurrentJob(nullptr);
        m_poolMsg->setBuzy(false);
        m_curlInfo->CleanUp();
        ++m_idleCycles;
        // Whether the wait was signalled or timed out makes no difference: the queue is looked at
        // either way.
        pool->GetSemaphore().WaitTimeout(kIdleWaitMs);
        if (CheckEnd())
            return nullptr;

        // Forgets the last server, so that the first job after a wait starts with a cleaned
        // session.
        m_lastServer = -1;
        while (FindJob()) {
            m_idleCycles = 0;
            m_poolMsg->setBuzy(true);
            if (m_currentJob->serverId != m_lastServer) {
                m_curlInfo->CleanUp();
                m_lastServer = m_currentJob->serverId;
            }
            if (CheckEnd()) {
                dropCurrentJob();
                return nullptr;
            }
            const FtpOptionFlags options = m_currentJob->options.load();
            m_curlInfo->m_useTempName = (options & FtpOptTempName) != 0;
            m_curlInfo->m_modeFallback = (options & FtpOptModeFallback) != 0;

            // On false the job must not run now: it may be waiting for the user's answer, have
            // failed or be queued again. Only the worker's pointer is cleared, the record stays.
            if (engine->NeedsConfirmation(m_currentJob) && !CheckConflict()) {
                SetCurrentJob(nullptr);
                if (CheckEnd())
                    return nullptr;
                continue;
            }
            if (CheckEnd()) {
                dropCurrentJob();
                return nullptr;
            }
            doTransfer();
            SetCurrentJob(nullptr);
            if (CheckEnd())
                return nullptr;
            wxThread::Sleep(kPauseAfterJobMs);
        }
        if (CheckEnd())
            return nullptr;
    }
    m_poolMsg->setMustEnd();
    TW_TRACE(TS_MESSAGE, wxString::Format("Thread %zu ended, %d cycles remained.",
                                          m_poolMsg->getId(), kIdleCycles - m_idleCycles));
    return nullptr;
}

void FtpWorkerThread::OnExit()
{
    // The pointer is set to null after the delete because the destructor deletes it too.
    delete m_curlInfo;
    m_curlInfo = nullptr;
    ThreadPoolWorker::OnExit();
}

bool FtpWorkerThread::FindJob()
{
    bool privateJob = false;
    int preferredServer = -1;
    // Serve reads m_currentJob as soon as this method returns true, and it is not set here, so
    // TakeJob has to set it.
    ftpWorkerMsg* job = TakeJob(&privateJob, &preferredServer);
    if (!job)
        return false;
    if (!privateJob) {
        // The open session belongs to the preferred server; a job for another one must not inherit
        // it.
        if (job->serverId != preferredServer)
            m_curlInfo->CleanUp();
        if (!job->eventHandler.load() && !job->callback.load()) {
            // Nobody will ask for this job: it leaves the engine now and goes
            // with the worker once it has run.
            m_poolMsg->GetPool()->GetEngine()->SafeCleanUp(job->jobNumber, true, false);
            job->deleteAfterRun = true;
        }
    }
    return true;
}

// Returns true if the job may run at once. A conflictStatus of 3 or more means the target needs a
// decision: a local file that exists gives 3 and the user is asked, a missing one gives 2 and the
// transfer goes on.
bool FtpWorkerThread::CheckConflict()
{
    ftpWorkerMsg* job = m_currentJob;
    TW_TRACE(TS_VERBOSE, wxString::Format("Thread %zu checks conflicts for job %zu",
                                          m_poolMsg->getId(), job->jobNumber));
    switch (TransferTaskOf(job->task).conflict) {
    case TaskConflictCheck::LocalFileWhenNamed:
        if (job->localPath.empty())
            break;
        [[fallthrough]];
    case TaskConflictCheck::LocalFile: {
        // By the path's own bytes; a symbolic link counts as there.
        struct stat info;
        job->conflictStatus = lstat(job->getLocalPathBytes().c_str(), &info) == 0 ? 3 : 2;
        break;
    }
    case TaskConflictCheck::None:
        failUnknownTask(job);
        return false;
    case TaskConflictCheck::RemoteTarget:
    case TaskConflictCheck::RenameTarget:
        if (!CheckRemoteTarget())
            return false;
        break;
    }
    wxThread::Yield();
    if (job->conflictStatus >= 3) {
        // The mark is set before the event is queued, since the engine may handle the event on
        // another thread right away. The event carries just the job number, and wxQueueEvent takes
        // ownership of it.
        job->confirm = ConfirmAsk;
        auto* event = new wxThreadEvent(twEVT_WORKER_ASKCONFIRM, 0);
        event->SetInt(static_cast<int>(job->jobNumber));
        wxQueueEvent(m_poolMsg->GetPool()->GetEngine(), event);
        TW_TRACE(TS_MESSAGE, wxString::Format("Thread %zu left job %zu in confirm-ASK state",
                                              m_poolMsg->getId(), job->jobNumber));
        return false;
    }
    return true;
}

bool FtpWorkerThread::CheckRemoteTarget()
{
    ftpWorkerMsg* job = m_currentJob;
    const EFtpWorkerProtocols protocol = job->protocol;
    if (protocol != ProtocolFtp && protocol != ProtocolSftp && protocol != ProtocolFtpsImplicit &&
        protocol != ProtocolFtpsSsl && protocol != ProtocolFtpsTls) {
        // Only the file-transfer protocols can be asked about a target.
        failUnknownTask(job);
        return false;
    }
    const int status = TransferTaskOf(job->task).conflict == TaskConflictCheck::RenameTarget
                           ? remotecheck::checkRenameTarget(m_curlInfo, job)
                           : remotecheck::checkTarget(m_curlInfo, job);
    // The handler is asked only for status 1. It returns true if the job's result code is no
    // connection error, and then the conflict check carries on.
    if (status != 1 || ConnectionErrorHandler())
        return true;
    // Queued again for a second try on one connection, or failed for good.
    if (job->state.load() != StateQueued)
        job->setState(StateFailed);
    return false;
}

void FtpWorkerThread::doTransfer()
{
    ftpWorkerMsg* job = m_currentJob;
    TW_TRACE(TS_MESSAGE,
             wxString::Format("Thread %zu starts on job %zu: Type %d, Confirm %d, Protocol %s, "
                              "ResumePos %lu, Passive %d",
                              m_poolMsg->getId(), job->jobNumber, static_cast<int>(job->task),
                              static_cast<int>(job->confirm),
                              FtpWorkerEngine::GetProtocolDescription(job->protocol),
                              static_cast<unsigned long>(job->resumePos),
                              (job->options.load() & FtpOptPassive) ? 1 : 0));
    if (job->confirm == ConfirmSkip)
        job->setState(StateSkipped);
    else
        RunCommand();

    if (job->deleteAfterRun) {
        // The number is copied because the log line needs it, and the record leaves the engine's
        // map before it is deleted, so the map never holds a dangling pointer.
        const size_t number = job->jobNumber;
        m_poolMsg->GetPool()->GetEngine()->RemoveJobFromMap(number, job);
        wxLogDebug("Destroying job %zu from thread, because eventHandler and callback both NULL.",
                   number);
        SetCurrentJob(nullptr);
        delete job;
    }
}

void FtpWorkerThread::RunCommand()
{
    ftpWorkerMsg* job = m_currentJob;
    const TransferTask& task = TransferTaskOf(job->task);
    if (task.resetsConnection) {
        m_curlInfo->CleanUp();
        return;
    }
    // A task may lack a command for one protocol family; its null factory then ends in the
    // unknown-task failure below.
    const TransferCommandFactory factory =
        isHttpProtocol(job->protocol) ? task.httpCommand : task.ftpCommand;
    std::unique_ptr<ftpWorkerCmdBase> command = factory ? factory(m_curlInfo) : nullptr;
    if (!command) {
        failUnknownTask(job);
        return;
    }
    // Has to come before AutoExec: a connection failure is held back until it is known whether a
    // second try follows.
    command->DeferConnectionFailure();
    m_queuedAgain = false;
    const bool done = command->AutoExec(job, &FtpWorkerThread::MustEndCallBack, this, m_userAgent);
    // A denied login skips the handler, so it neither lowers the server's connection limit nor
    // queues the job again.
    if (!done && job->resultCode != CURLE_LOGIN_DENIED)
        ConnectionErrorHandler(command.get());
    // No second try follows: now the job is announced failed.
    if (!m_queuedAgain) {
        // Skipped for a job queued again, because another worker may already have taken it.
        EngineLocker lock(m_poolMsg->GetPool()->GetLock());
        command->FailDeferred();
        command->JobLeft();
    }
}

bool FtpWorkerThread::ConnectionErrorHandler(ftpWorkerCmdBase* command)
{
    // True means the error is not a connection error and the caller deals with it; false means the
    // job was handled here. The command is null when the call comes from the conflict check.
    ftpWorkerMsg* job = m_currentJob;
    if (!ftpWorkerCmdBase::IsConnectionError(job->resultCode))
        return true;
    m_curlInfo->CleanUp();
    ThreadPool* pool = m_poolMsg->GetPool();
    // Under the lock the user's pause or cancel cannot slip in between the
    // look at the state and the second try.
    EngineLocker lock(pool->GetLock());
    const StateType state = job->state.load();
    if (state == StatePaused || state == StateCancelled) {
        // The user's decision wins over a second try: a paused job waits to
        // be resumed, a cancelled one is never sent.
        TW_TRACE(TS_MESSAGE, wxString::Format("No second try for job %zu in state %d.",
                                              job->jobNumber, static_cast<int>(state)));
        return false;
    }
    // Lowers the server's limit to one connection and gets the earlier limit back. If that was 4,
    // the job is queued again; if the retry fails too, the earlier limit is 1 and the job fails,
    // which keeps it from circling forever.
    const int previous = pool->SetMaxThreadNumber(job->serverId, 1, true);
    if (previous == 1 || previous == -1) {
        TW_TRACE(
            TS_WARNING,
            wxString::Format("Could not recover from connection error for job %zu in thread %zu.",
                             job->jobNumber, m_poolMsg->getId()));
        // Without a command, or with no failure held back, the state has to be set directly.
        if (!command || !command->FailDeferred())
            job->setState(StateFailed);
    } else {
        m_poolMsg->SetServerId(-1);
        // The job must be known to the engine again before it is queued, since FindJob may have
        // taken it out. If that does not succeed, m_queuedAgain stays false and RunCommand
        // announces the held-back failure.
        if (pool->GetEngine()->SafeRestoreJob(job->jobNumber)) {
            pool->AddJobToQueue(job, true);
            m_queuedAgain = true;
        }
    }
    return false;
}
