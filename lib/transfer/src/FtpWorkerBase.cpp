#include "FtpWorkerBase.h"

#include "TransferTrace.h"
#include "ftpWorkerCmd_CHMOD.h"

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/intl.h>

namespace {

bool isFinal(StateType state)
{
    return state == StateCompleted || state == StateFailed || state == StateCancelled ||
           state == StateSkipped;
}

// A line break or NUL in a name would end the command it is sent in and
// start another one of the name's choosing.
bool sendable(const wxString& text)
{
    for (const wxUniChar c : text)
        if (c == '\r' || c == '\n' || c == wxUniChar(0))
            return false;
    return true;
}

// Why the job may not be sent; empty when it may.
wxString refusalOf(const ftpWorkerMsg& job)
{
    const bool namesOk = sendable(job.remoteUrl) && sendable(job.remoteName) &&
                         (job.task != TaskRename || sendable(job.localPath));
    if (!namesOk)
        return _("The name cannot be sent to the server: it holds a line break or a NUL "
                 "character.");
    if (job.task == TaskChmod && !ftpWorkerCmdChmod::IsOctalMode(job.localPath))
        return _("The permissions must be given as octal digits (0 to 7), such as 755.");
    return wxString();
}

} // namespace

FtpWorkerBase::FtpWorkerBase(wxEvtHandler* owner, int unused) : FtpWorkerBase(unused)
{
    m_owner = owner;
}

FtpWorkerBase::FtpWorkerBase(int unused) : FtpWorkerEngine(unused)
{
    // The engine's own binding of twEVT_WORKER_ASKCONFIRM stays: a worker
    // that asked must get its answer, whoever turned the check on.
    Bind(twEVT_WORKER_STATUS, &FtpWorkerBase::onStatus, this);
    Bind(twEVT_WORKER_PROGRESS, &FtpWorkerBase::onStatus, this);
}

FtpWorkerBase::~FtpWorkerBase()
{
    // No worker may post to (or call into) the layer while it goes.
    ReleaseThreads(false);
    m_filesWaitingForFolder.clear();
}

void FtpWorkerBase::SetCurrentServer(int serverId, bool keep)
{
    EngineLocker lock(engineMutex);
    currentServerId = serverId;
    keepCurrentServer = keep;
}

void FtpWorkerBase::SetHttpAuthType(EHttpAuthType type)
{
    if (type >= HttpAuthAny && type <= HttpAuthDigest)
        m_httpAuthType = type;
}

void FtpWorkerBase::SetMessageBoxHook(FtpWorkerMessageBoxHook hook, void* data)
{
    m_messageBoxHook = hook;
    m_messageBoxData = data;
}

void FtpWorkerBase::showMessage(const wxString& text, const wxString& caption, long style)
{
    if (m_messageBoxHook) {
        m_messageBoxHook(text, caption, style, m_messageBoxData);
        return;
    }
    TW_TRACE(TS_ERROR, caption + ": " + text);
}

bool FtpWorkerBase::EnterLoop(int serverId)
{
    EngineLocker lock(engineMutex);
    TW_TRACE(TS_VERBOSE, "Enter in a FtpWorker loop");
    if (serverId != -1) {
        currentServerId = serverId;
        keepCurrentServer = true;
    }
    ++loopDepth;
    return true;
}

bool FtpWorkerBase::LeaveLoop()
{
    EngineLocker lock(engineMutex);
    TW_TRACE(TS_VERBOSE, "Leave a FtpWorker loop");
    if (loopDepth <= 0) {
        TW_TRACE(TS_WARNING, "NOT IN LOOP and trying to exit one");
        return false;
    }
    currentServerId = -1;
    keepCurrentServer = false;
    --loopDepth;
    return true;
}

namespace {

// The steps of commonTasks before the job is added.
void prepareJob(FtpWorkerBase& layer, ftpWorkerMsg* job, int serverId)
{
    FtpOptionFlags add = 0;
    if (layer.m_listHidden)
        add |= FtpOptShowHidden;
    if (layer.m_tempUploadName)
        add |= FtpOptTempName;
    job->options |= add;
    if (serverId <= 0)
        serverId = layer.currentServerId;
    if (serverId >= 0 && job->serverId < 0) {
        job->serverId = serverId;
        if (!layer.keepCurrentServer)
            layer.currentServerId = -1;
    }
    if (job->serverId >= 0 && (job->options & (FtpOptSetRemoteTime | FtpOptSetLocalTime)) != 0)
        job->serverTimeZone = layer.m_serverTimeZone;
    if (layer.defaultCallback)
        job->callback = layer.defaultCallback;
}

} // namespace

void FtpWorkerBase::commonTasks(ftpWorkerMsg* job, int serverId)
{
    EngineLocker lock(engineMutex);
    prepareJob(*this, job, serverId);
    AddJob(job, false, false);
}

ftpWorkerMsg* FtpWorkerBase::newJob(wxEvtHandler* handler, FtpOptionFlags options)
{
    EngineLocker lock(engineMutex);
    return new ftpWorkerMsg(nextJobNumber++, handler, options);
}

size_t FtpWorkerBase::submit(ftpWorkerMsg* job, int serverId, const char* format, TraceWith with,
                             const wxString& text)
{
    const wxString refusal = refusalOf(*job);
    size_t number = 0;
    int server = -1;
    {
        EngineLocker lock(engineMutex);
        if (refusal.empty()) {
            commonTasks(job, serverId);
        } else {
            // Kept in the map, never queued: the job ends failed at once and
            // is announced (after the lock is let go) like any failure.
            prepareJob(*this, job, serverId);
            AddJob(job, false, true);
            job->resultCode = -1;
            job->text = refusal;
            job->setState(StateFailed);
        }
        number = job->jobNumber;
        server = job->serverId;
    }
    switch (with) {
    case TraceWith::Number:
        TW_TRACE(TS_MESSAGE, wxString::Format(format, number));
        break;
    case TraceWith::Server:
        TW_TRACE(TS_MESSAGE, wxString::Format(format, number, server));
        break;
    case TraceWith::Text:
        TW_TRACE(TS_MESSAGE, wxString::Format(format, number, text));
        break;
    }
    if (!refusal.empty())
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu refused: %s", number, refusal));
    return number;
}

void FtpWorkerBase::onStatus(wxThreadEvent& event)
{
    event.Skip(false);
    const size_t number = static_cast<size_t>(event.GetInt());

    // What is needed of the job is read under the lock: a worker may clean
    // up a finished job at any moment otherwise.
    TaskType task;
    StateType state;
    EFtpWorkerProtocols protocol;
    wxString proxy;
    FtpOptionFlags options;
    void* userData;
    size_t clientId;
    ETransferType transferType;
    {
        EngineLocker lock(engineMutex);
        ftpWorkerMsg* job = GetMsgByNumber(number);
        if (!job)
            return;
        state = job->state.load();
        if (event.GetExtraLong() != state)
            return; // stale: the job has moved on since
        task = job->task;
        protocol = job->protocol;
        proxy = job->proxy;
        options = job->options.load();
        userData = job->userData;
        clientId = job->clientId;
        transferType = job->transferType;
    }

    if (task == TaskResetConnection) {
        SafeCleanUp(number, false, false);
        return;
    }
    if (task == TaskMakeFolder) {
        const auto waiting = m_filesWaitingForFolder.find(number);
        if (waiting != m_filesWaitingForFolder.end()) {
            const SFilesWaitingForFolderInfo entry = waiting->second;
            if (state == StateCompleted) {
                m_filesWaitingForFolder.erase(waiting);
                putFiles(entry.files, protocol, entry.remoteUrl, proxy, entry.eventHandler, options,
                         entry.localFolder, userData, clientId, transferType);
                SafeCleanUp(number, false, false);
            } else if (isFinal(state)) {
                m_filesWaitingForFolder.erase(waiting);
                if (entry.eventHandler)
                    entry.eventHandler->ProcessEvent(event);
            }
            return;
        }
    }
    if (m_owner)
        wxQueueEvent(m_owner, event.Clone());
}

bool FtpWorkerBase::batchCancelled()
{
    // The console side of the application object: the library knows no
    // windows, and the object may be a GUI one or not.
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->Yield(true);
    return IsCancelled();
}
