// The hosting client's construction, set-up, session, sending and addresses,
// and the lock that keeps callbacks outside of it.

#include "Ondo.h"

#include "FileItem.h"
#include "FtpWorkerEngine.h"
#include "ONDFileList.h"
#include "ONDFtpWorker.h"
#include "ONDMsgFactory.h"
#include "ONDRespHandlersRemoteFiles.h"
#include "ONDRespHandlersSession.h"
#include "ONDRespHandlersTransaction.h"
#include "PostParameters.h"
#include "SecretRedaction.h"
#include "ftpWorkerCmdBase.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <condition_variable>
#include <set>
#include <thread>

namespace {

// Reports made while a thread holds a client lock, delivered by that thread
// once it holds none.
struct PendingReports {
    // Counts the locks this thread holds, over all clients. When one locked method calls another,
    // the depth goes to 2 and back to 1, and reports wait until it reaches 0.
    int depth = 0;
    // Kept in the order in which the reports were made, which is also the order of delivery.
    std::vector<std::function<void()>> items;
};
// Each thread has its own list, so it needs no mutex, and a report is delivered by the thread that
// made it.
thread_local PendingReports t_pending;

} // namespace

namespace ondo_registry {
// The clients alive, so that a job's feedback never reaches a destroyed one.
std::mutex g_mutex;
// The destructor waits on this until no feedback call is active in the client. It is used together
// with g_mutex.
std::condition_variable g_idle;
// A client enters at the end of its constructor and leaves as the first step of its destructor.
std::set<const Ondo*> g_live;
} // namespace ondo_registry

// ---------------------------------------------------------------------------
// The lock

Ondo::Guard::Guard(const Ondo& client) : m_client(client)
{
    // Locked methods call one another, as Connect does with SetUser, so m_lock must allow the same
    // thread to lock it again.
    m_client.m_lock.lock();
    ++t_pending.depth;
}

// Gives up the lock before delivering, so the owner's callbacks run without it and may call the
// client again without holding up other threads.
Ondo::Guard::~Guard()
{
    --t_pending.depth;
    m_client.m_lock.unlock();
    if (t_pending.depth == 0 && !t_pending.items.empty()) {
        std::vector<std::function<void()>> items;
        // The list is taken over before the first delivery. A callback that uses the client ends
        // with a Guard of its own at depth 0, which would otherwise deliver the same reports
        // again.
        items.swap(t_pending.items);
        for (auto& deliver : items)
            deliver();
    }
}

// Common path of the reports that carry a result code. The callback, the user data and the text
// with its secrets masked are copied now, so a later SetCallbacks does not alter a report that is
// already waiting. A missing callback drops the report.
void Ondo::Queue(OND_REPORT_CB callback, OND_RESULTCODE kind, size_t job, const wxString& text)
{
    if (!callback)
        return;
    const wxString safe = RedactSecrets(text);
    void* userData = m_userData;
    auto deliver = [callback, kind, job, safe, userData] { callback(kind, job, safe, userData); };
    // Without a lock on this thread no Guard would come to deliver the report, so it is called at
    // once.
    if (t_pending.depth == 0)
        deliver();
    else
        t_pending.items.push_back(deliver);
}

void Ondo::ReportConnect(OND_RESULTCODE kind, size_t job, const wxString& text)
{
    Queue(m_connectCB, kind, job, text);
}

void Ondo::ReportTransaction(OND_RESULTCODE kind, size_t job, const wxString& text)
{
    Queue(m_transactionCB, kind, job, text);
}

void Ondo::ReportOutput(OND_RESULTCODE kind, size_t job, const wxString& text)
{
    Queue(m_outputCB, kind, job, text);
}

// Follows the same rules as Queue, but for the callback that takes a job state in place of a
// result code.
void Ondo::ReportJobStatus(int state, size_t job, const wxString& text)
{
    if (!m_jobStatusCB)
        return;
    OND_JOBSTATUS_CB callback = m_jobStatusCB;
    const wxString safe = RedactSecrets(text);
    void* userData = m_userData;
    auto deliver = [callback, state, job, safe, userData] { callback(state, job, safe, userData); };
    if (t_pending.depth == 0)
        deliver();
    else
        t_pending.items.push_back(deliver);
}

// ---------------------------------------------------------------------------
// Construction and set-up

Ondo::Ondo()
    : m_hUserInfo(new ONDRespHandler_UserInfo), m_hConnect(new ONDRespHandler_Connect),
      m_hDirListing(new ONDRespHandler_DirListing), m_hUpload(new ONDRespHandler_Upload),
      m_hTransaction(new ONDRespHandler_Transaction),
      m_hFolderDownload(new ONDRespHandler_FolderDownload),
      m_hAfterUpload(new ONDRespHandler_AfterUpload),
      m_hTransactionClose(new ONDRespHandler_TransactionClose),
      m_hCreateAccount(new ONDRespHandler_CreateAccount), m_hGetFile(new ONDRespHandler_GetFile),
      m_hDelete(new ONDRespHandler_Delete), m_hAfterMove(new ONDRespHandler_AfterMove),
      m_hAfterMakeDir(new ONDRespHandler_AfterMakeDir), m_hDummy(new ONDRespHandler_Dummy)
{
    // The one address known before the first reply. The connect reply brings those of the other
    // messages.
    m_actionMap[OND_MSG_CONNECT] = "index.json";

    // The table maps a client state to the replies expected in it and their handlers. One handler
    // can stand under several states, so the table does not own it; the destructor deletes each
    // once, through its member.
    m_handlers[ONDS_CONNECTING] = {{OND_REPLY_CONNECT, m_hConnect},
                                   {OND_REPLY_USER_INFO, m_hUserInfo},
                                   {OND_REPLY_CREATE_ACCOUNT, m_hCreateAccount}};
    const std::map<int, ONDRespHandler*> remoteFiles = {{OND_REPLY_DIR_LISTING, m_hDirListing},
                                                        {OND_REPLY_GET_FILE, m_hGetFile},
                                                        {OND_REPLY_DELETE, m_hDelete},
                                                        {OND_REPLY_MOVE, m_hAfterMove},
                                                        {OND_REPLY_MAKE_DIR, m_hAfterMakeDir}};
    m_handlers[ONDS_READY] = remoteFiles;
    m_handlers[ONDS_READY][OND_REPLY_USER_INFO] = m_hUserInfo;
    m_handlers[ONDS_READY][OND_REPLY_CLOSE_TRANSACTION] = m_hTransactionClose;
    m_handlers[ONDS_CONNECTED] = remoteFiles;
    m_handlers[ONDS_CONNECTED][OND_REPLY_USER_INFO] = m_hUserInfo;
    m_handlers[ONDS_CONNECTED][OND_REPLY_MANIFEST] = m_hTransaction;
    m_handlers[ONDS_DOWNLOADING] = {{OND_REPLY_FOLDER_DOWNLOAD, m_hFolderDownload},
                                    {OND_REPLY_DIR_LISTING, m_hDirListing},
                                    {OND_REPLY_GET_FILE, m_hGetFile}};
    m_handlers[ONDS_MANIFEST_SENT] = {{OND_REPLY_MANIFEST, m_hTransaction},
                                      {OND_REPLY_CLOSE_TRANSACTION, m_hTransactionClose},
                                      {OND_REPLY_DIR_LISTING, m_hDirListing}};
    m_handlers[ONDS_UPLOADING] = {{OND_REPLY_MANIFEST, m_hTransaction},
                                  {OND_REPLY_REQUEST_UPLOAD, m_hUpload},
                                  {OND_REPLY_FILE_UPLOADED, m_hAfterUpload},
                                  {OND_REPLY_CLOSE_TRANSACTION, m_hTransactionClose},
                                  {OND_REPLY_DIR_LISTING, m_hDirListing}};
    // A manifest reply that comes while closing goes to the handler that does nothing, so that it
    // cannot start uploads for a transaction about to end.
    m_handlers[ONDS_CLOSING] = {{OND_REPLY_MANIFEST, m_hDummy},
                                {OND_REPLY_CLOSE_TRANSACTION, m_hTransactionClose},
                                {OND_REPLY_DIR_LISTING, m_hDirListing}};

    // Registered last, when the handlers and the table are complete, since feedback may reach a
    // registered client.
    std::lock_guard<std::mutex> registry(ondo_registry::g_mutex);
    ondo_registry::g_live.insert(this);
}

// The order matters: first keep feedback out and let running calls end, then cancel the jobs, and
// only then free the file list, the engine, the message factory and the handlers that such calls
// could use.
Ondo::~Ondo()
{
    {
        // From here on no feedback call enters; those already inside finish.
        std::unique_lock<std::mutex> registry(ondo_registry::g_mutex);
        ondo_registry::g_live.erase(this);
        // The wait gives up the registry mutex while it sleeps. It also comes before the client
        // lock is taken: a running feedback call may need that lock, and holding it here would
        // block both.
        ondo_registry::g_idle.wait(registry, [this] { return m_activeCallbacks == 0; });
    }
    {
        Guard guard(*this);
        // No job may call back into a destroyed client.
        CancelSentJobs(true);
        if (m_ftpworker) {
            std::vector<size_t> mine;
            {
                // Finds jobs of this client that are neither in m_sentMsgs nor among its uploads,
                // by the user data and callback they carry. The numbers are gathered under the
                // engine's lock, and the cancelling follows once it is released.
                EngineLocker engineLock(m_ftpworker->engineMutex);
                for (const auto& [number, job] : m_ftpworker->jobs_map)
                    if (job && job->userData == this && job->callback.load() == &OnFtpFeedbackCB)
                        mine.push_back(number);
            }
            for (size_t number : mine)
                m_ftpworker->CancelJob(number, false);
        }
        DeleteFileList();
    }
    // An engine set through SetFtpWorker belongs to its giver and may serve others, so only one
    // created by Connect is deleted.
    if (m_ownFtpWorker)
        delete m_ftpworker;
    m_ftpworker = nullptr;
    delete m_msgFactory;
    for (ONDRespHandler* handler : std::initializer_list<ONDRespHandler*>{
             m_hUserInfo, m_hConnect, m_hDirListing, m_hUpload, m_hTransaction, m_hFolderDownload,
             m_hAfterUpload, m_hTransactionClose, m_hCreateAccount, m_hGetFile, m_hDelete,
             m_hAfterMove, m_hAfterMakeDir, m_hDummy})
        delete handler;
}

// Lends the client an engine, which the caller keeps and must leave alive while the client uses
// it. This has to happen before Connect, which otherwise creates one; with an engine already there
// the new one is not taken and the debug assertion fires. The application id is stored in either
// case.
void Ondo::SetFtpWorker(FtpWorkerEngine* engine, const wxString& appId)
{
    Guard guard(*this);
    if (m_ftpworker == nullptr) {
        m_ftpworker = engine;
        m_ownFtpWorker = false;
    } else {
        wxFAIL_MSG("m_ftpworker == 0");
    }
    m_appId = appId;
}

// Lets go of a lent engine only. One the client created itself stays until the destructor deletes
// it.
void Ondo::ClearFtpWorker()
{
    Guard guard(*this);
    if (!m_ownFtpWorker)
        m_ftpworker = nullptr;
}

// The connect, transaction and finished callbacks are required, as Connect refuses to start
// without them. Output and job status may be null, and their reports are then dropped. The one
// userData goes to each of them.
void Ondo::SetCallbacks(OND_REPORT_CB connectCB, OND_REPORT_CB transactionCB,
                        OND_REPORT_CB finishedCB, void* userData, OND_REPORT_CB outputCB,
                        OND_JOBSTATUS_CB jobStatusCB)
{
    Guard guard(*this);
    m_connectCB = connectCB;
    m_transactionCB = transactionCB;
    m_finishedCB = finishedCB;
    m_userData = userData;
    m_outputCB = outputCB;
    m_jobStatusCB = jobStatusCB;
}

void Ondo::Config(const ONDConfig& config)
{
    Guard guard(*this);
    m_config = config;
}

// Blanks at both ends are cut from the user and from the password. The credentials are part of
// m_url, so it is rebuilt at once; without a base address yet, Connect builds it later.
void Ondo::SetUser(const wxString& user, const wxString& password)
{
    Guard guard(*this);
    m_user = user;
    m_user.Trim(true).Trim(false);
    m_password = password;
    m_password.Trim(true).Trim(false);
    if (!m_baseUrl.empty())
        m_url = BuildUrl(m_baseUrl, wxString(), true);
}

// While the client is connecting, states from ONDS_CONNECTED upwards are ignored, so that a
// sign-in under way is not skipped. SendMsgBuffer applies the same rule to the state it sets.
void Ondo::SetState(OND_CLIENT_STATE state)
{
    Guard guard(*this);
    if (state < ONDS_CONNECTED || m_state != ONDS_CONNECTING)
        m_state = state;
}

OND_CLIENT_STATE Ondo::GetState() const
{
    Guard guard(*this);
    return m_state;
}

// Uploading is left out although it is a state of an open session: the answer is false while files
// are on their way.
bool Ondo::IsConnected() const
{
    Guard guard(*this);
    return m_state >= ONDS_READY && m_state != ONDS_UPLOADING;
}

std::string Ondo::GetVersionString()
{
    return std::to_string(1) + "." + std::to_string(0) + "." + std::to_string(3034);
}

// The texts go through the translation catalogue, so they follow the current locale. Codes without
// a text of their own get the general one.
wxString Ondo::GetErrorText(OND_RESULTCODE code)
{
    switch (code) {
    case OND_NOCALLBACKS:
        return _("Callback functions have not been set, call SetCallbacks() first.");
    case OND_TRANSACTIONINPROGRESS:
        return _("Can't connect when a transaction is in progress.");
    case OND_EMPTYURL:
        return _("Can't connect when the url is empty.");
    case OND_EMPTYMESSAGE:
        return _("Can't send an empty message to a server.");
    case OND_NOACTIONURL:
        return _("The list of action urls doesn't contain an entry for the message id to send.");
    case OND_NOMSGFACTORY:
        return _("No instance of internal object MessageFactory available.");
    case OND_NOSLUGID:
        return _("Account ID is not set.");
    case OND_SLUGIDNOTFOUND:
        return _("Account ID is not found in the list of valid account ID that the server sent "
                 "us.");
    case OND_PREVIOUSTRANSACTION:
        return _("Can't start new transaction when previous transaction is in progress.");
    case OND_NOTCONNECTED:
        return _("Action can not complete because there is no connection established.");
    case OND_NOVALIDSLUGID:
        return _("Action can't complete because there is no valid account id selected.");
    case OND_NOFILES:
        return _("No files selected for a sync operation.");
    case OND_NODOWNLOADMANIFEST:
        return _("No response recieved from the server on a file or folder download manifest "
                 "request.");
    case OND_NOTALLOWED:
        return _("Zentra doesn't allow the requested operation on the file or folder you have "
                 "selected.");
    case OND_SUSPENDED:
        return _("The selected account has \"Suspended\" status.");
    case OND_LOCALFILEFAILED:
        return _("The local file could not be created.");
    case OND_LOCALPATHOUTSIDE:
        return _("The local file would lie outside the download folder (a symbolic link leads "
                 "there); nothing was written.");
    default:
        return _("No error description available.");
    }
}

// ---------------------------------------------------------------------------
// Session

OND_RESULTCODE Ondo::Connect(const wxString& address, int64_t requestId)
{
    // Signs in with the credentials set before. The result is the number of the job sent, or an
    // error code. Engine and message factory are created on first use and kept for later
    // connections.
    Guard guard(*this);
    if (!m_connectCB || !m_transactionCB || !m_finishedCB)
        return OND_NOCALLBACKS;
    m_baseUrl = address;
    if (!m_ftpworker) {
        m_ftpworker = new ONDFtpWorker(&OnFtpFeedbackCB);
        m_ownFtpWorker = true;
    }
    // Rebuilt for each connection, so switches from an earlier authentication type don't add up:
    // "digest" gives "--head --digest", and any type but "digest" and "basic" gives "--head"
    // alone.
    m_switches = "--head";
    if (m_authType == "digest")
        m_switches += " --digest";
    else if (m_authType == "basic")
        m_switches += " --basic";
    // The engine may be shared, its threads reading the agent as they
    // start: it is written only when it changes, never again for each
    // connection.
    const std::string agent = "Tarnwick-" + std::string(m_appId.utf8_str()) + "/1.0";
    if (m_ftpworker->userAgent != agent)
        m_ftpworker->userAgent = agent;
    if (!m_msgFactory) {
        m_msgFactory = new ONDMsgFactory;
        m_msgFactory->Init(m_appId, "0.1", wxString(), this, wxString(), wxString(), &m_syncData,
                           m_config.jsonSupplement);
    }
    // A state above ONDS_READY means that work is under way, and a new sign-in would disturb it.
    if (m_state > ONDS_READY)
        return OND_TRANSACTIONINPROGRESS;
    if (address.empty())
        return OND_EMPTYURL;
    m_url = BuildUrl(address, wxString(), true);
    // The addresses of an earlier sign-in are still known, so the connect message is left out and
    // only the accounts are fetched again.
    if (!m_urlMap.empty()) {
        // Set before the call, because GetAccountInfo refuses to send in ONDS_IDLE.
        m_state = ONDS_CONNECTING;
        return GetAccountInfo(requestId);
    }
    return SendMsgBuffer(m_msgFactory->MakeConnectMsg(), OND_MSG_CONNECT, ONDS_CONNECTING,
                         requestId, wxString(), 1, 0);
}

OND_RESULTCODE Ondo::Connect(const wxString& address, const wxString& user,
                             const wxString& password, const wxString& authType, int64_t requestId)
{
    // Stores new credentials first and then connects with them. Another user or password ends the
    // running work, as it belongs to the earlier account.
    Guard guard(*this);
    wxString trimmedUser = user;
    trimmedUser.Trim(true).Trim(false);
    wxString trimmedPassword = password;
    trimmedPassword.Trim(true).Trim(false);
    // The trimmed forms are compared because SetUser stores them trimmed. Otherwise "ann " would
    // look like a change from "ann" and end a running transfer.
    if (trimmedUser != m_user || trimmedPassword != m_password) {
        if (m_state == ONDS_DOWNLOADING || m_state == ONDS_MANIFEST_SENT ||
            m_state == ONDS_UPLOADING)
            AbortFurtherProcessing();
        // Without this the call to Connect below would refuse with OND_TRANSACTIONINPROGRESS if
        // the earlier user's state was above ONDS_READY.
        m_state = ONDS_IDLE;
    }
    SetUser(user, password);
    m_authType = authType;
    return Connect(address, requestId);
}

OND_RESULTCODE Ondo::GetAccountInfo(int64_t requestId)
{
    Guard guard(*this);
    // The caller gets OND_NOTCONNECTED even when a lost session is being opened again here: the
    // account information was not requested.
    if (m_state == ONDS_IDLE || m_state == ONDS_UPLOADING) {
        if (m_interrupted && m_msgFactory) {
            // The session was lost: open it again from the service address.
            m_url = BuildUrl(m_baseUrl, wxString(), true);
            SendMsgBuffer(m_msgFactory->MakeConnectMsg(), OND_MSG_CONNECT, ONDS_CONNECTING, 0,
                          wxString(), 1, 0);
        }
        return OND_NOTCONNECTED;
    }
    if (!m_msgFactory)
        return OND_NOMSGFACTORY;
    m_url = BuildUrl(m_baseUrl, wxString(), true);
    // ONDS_IDLE as the new state means "leave it as it is" to SendMsgBuffer, so a refresh does not
    // change the state of an open session.
    return SendMsgBuffer(m_msgFactory->MakeFetchUserInfoMsg(), OND_MSG_USER_INFO, ONDS_IDLE,
                         requestId, wxString(), 1, 0);
}

// May be called before Connect, and then creates the message factory that holds the id. That needs
// the three required callbacks; with neither factory nor callbacks the id is not kept.
void Ondo::SetSessionId(const std::string& sessionId)
{
    Guard guard(*this);
    if (!m_msgFactory && m_connectCB && m_transactionCB && m_finishedCB) {
        m_msgFactory = new ONDMsgFactory;
        m_msgFactory->Init(m_appId, "0.1", wxString(), this, wxString(), wxString(), &m_syncData,
                           m_config.jsonSupplement);
    }
    if (m_msgFactory)
        m_msgFactory->SetSessionId(sessionId);
}

// Cancels the jobs whose messages are in m_sentMsgs and, on request, the uploads of the
// transaction. The caller must hold the client lock. The entries of m_sentMsgs are left for the
// caller to remove.
void Ondo::CancelSentJobs(bool withUploads)
{
    if (!m_ftpworker)
        return;
    std::vector<size_t> numbers;
    for (const auto& sent : m_sentMsgs)
        numbers.push_back(sent.first);
    if (withUploads && m_uploadClientIdSet) {
        // The uploads of the transaction are not in m_sentMsgs: they carry the
        // transaction's first manifest job as their client id.
        EngineLocker engineLock(m_ftpworker->engineMutex);
        for (const auto& [number, job] : m_ftpworker->jobs_map)
            if (job && job->userData == this && job->clientId == m_uploadClientId &&
                (job->task == TaskPutFile || job->task == TaskPutBuffer))
                numbers.push_back(number);
    }
    // Runs after the loops and with the engine's lock released, so nothing iterates over
    // m_sentMsgs or the job table while jobs are cancelled.
    for (size_t number : numbers)
        CancelOwnJob(number);
}

// Gives up the answers still awaited, except those to close messages, which must arrive for a
// transaction to end.
void Ondo::DropPendingReplies()
{
    Guard guard(*this);
    // Collected first, because erasing an entry of m_sentMsgs inside a loop over it would break
    // the loop.
    std::vector<size_t> pending;
    for (const auto& sent : m_sentMsgs)
        if (m_closeJobs.count(sent.first) == 0)
            pending.push_back(sent.first);
    for (size_t number : pending) {
        CancelOwnJob(number);
        m_sentMsgs.erase(number);
    }
    // A sign-in whose answers are given up starts again from the beginning.
    if (m_state == ONDS_CONNECTING)
        m_state = ONDS_IDLE;
}

// Ends an open transaction before the application exits and waits for the service's answer, at
// most about as long as the bound. True means that no close is waiting for its answer and no
// interrupted transaction remains.
bool Ondo::CloseForExit(std::chrono::milliseconds bound)
{
    {
        Guard guard(*this);
        if (m_state == ONDS_MANIFEST_SENT || m_state == ONDS_UPLOADING) {
            // The transfers are cancelled before the close is sent. The upload id is reset only
            // afterwards, as the cancelling uses it to find the uploads.
            AbortFurtherProcessing();
            m_uploadClientIdSet = false;
            // Stopped by its owner: the application ends.
            const OND_RESULTCODE closing = SendClose(RC_USER_STOPPED, ONDS_IDLE, 0);
            // Only a result of 0 or more is a job number; a negative one means that no close was
            // sent and there is nothing to enter.
            if (closing >= 0)
                m_ignoreJobs.push_back(static_cast<size_t>(closing));
            if (m_state != ONDS_CONNECTING)
                m_state = ONDS_CONNECTED;
        } else if (m_interrupted && m_closeJobs.empty()) {
            SendStaleClose();
        }
    }
    // The close's answer arrives on the engine's worker, which needs the
    // client lock: it is not held while waiting.
    const auto end = std::chrono::steady_clock::now() + bound;
    // The jobs are checked before the time, so even a bound of 0 gets one look. With 50 ms the
    // looks come at about 0, 20, 40 and 60 ms, and the last of them gives up.
    for (;;) {
        {
            Guard guard(*this);
            if (m_closeJobs.empty())
                return !m_interrupted;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Drops the running work without telling the service; a close message has to be sent separately.
void Ondo::AbortFurtherProcessing()
{
    Guard guard(*this);
    // Comes before the clearing, since the job numbers to cancel are read from m_sentMsgs.
    CancelSentJobs(true);
    m_sentMsgs.clear();
    m_currentFile.clear();
    m_bytesDone = 0;
    m_bytesTotal = 0;
    m_filesLeft = 0;
    m_filesTotal = 0;
    DeleteFileList();
}

// Frees the list after saving the names of files not yet sent. A download's list is not saved, so
// the record of the last upload stays.
void Ondo::DeleteFileList()
{
    // What did not reach the service stays known to the owner after the
    // upload's end.
    if (m_fileList && !(m_syncData.options & SYNC_OPT_DOWNLOAD))
        m_unfinished = UnfinishedFilesOf(*m_fileList);
    if (m_fileList) {
        m_fileList->Release();
        delete m_fileList;
        m_fileList = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Sending

OND_RESULTCODE Ondo::SendMsgBuffer(const std::string& message, int messageId,
                                   OND_CLIENT_STATE newState, int64_t requestId,
                                   const wxString& localPath, int confirm, uint32_t flags,
                                   const wxString& localRoot, int64_t listedSize)
{
    // Every request to the service goes out as a POST job through here. The checks come first and
    // return an error code, partly with a report; after them the job is queued and its number
    // returned, by which the reply is matched later.
    Guard guard(*this);
    if (m_url.empty()) {
        ReportConnect(OND_NOTCONNECTED, 0, _("Not Connected, invalid URL."));
        return OND_EMPTYURL;
    }
    if (message.empty()) {
        ReportConnect(5, 0, "No message buffer.");
        return OND_EMPTYMESSAGE;
    }
    // Message id 0 needs no entry in the action map. Other ids do, because the address would
    // otherwise lack its script.
    if (messageId != 0 && m_actionMap.find(messageId) == m_actionMap.end()) {
        ReportConnect(5, 0,
                      wxString::Format(_("No url for message id %u in action-map."),
                                       static_cast<unsigned>(messageId)));
        return OND_NOACTIONURL;
    }
    if (!m_ftpworker)
        return OND_NOTCONNECTED;

    const wxString address = UrlAppendScript(messageId);
    size_t number = 0;
    {
        // Numbers are taken under the engine's lock, like every creator's.
        EngineLocker engineLock(m_ftpworker->engineMutex);
        // Number, job and queueing belong under one lock, so that no other creator gets the same
        // number.
        auto* job = new ftpWorkerMsg(m_ftpworker->nextJobNumber++, nullptr, FtpOptPassive);
        job->setRemoteUrl(address);
        job->switches = m_switches;
        // The user data and callback mark the job as this client's: the destructor finds its jobs
        // by them, and CancelSentJobs checks the user data.
        job->userData = this;
        job->callback = &OnFtpFeedbackCB;
        job->subClientId = requestId;
        job->postParameters = new CPostParametersList;
        job->postParameters->AddParameter("message", message);
        job->localPath = localPath;
        job->localRoot = localRoot;
        job->listedSize = listedSize;
        job->remoteName.clear();
        // Requests keep their certificate checks: an https address runs as an
        // HTTPS job, which verifies against the engine's certificate bundle.
        job->protocol = address.Lower().StartsWith("https://") ? ProtocolHttps : ProtocolHttp;
        job->task = TaskPost;
        job->serverId = m_config.serverId;
        // A check before overwriting needs a local file. A request without a local path has none,
        // so it runs without confirmation.
        job->confirm = (confirm == ConfirmCheck && localPath.empty())
                           ? ConfirmNone
                           : static_cast<ConfirmType>(confirm);
        uint32_t options = FtpOptPassive | flags;
        if (messageId == OND_MSG_GET_FILE && !m_config.cleanUpFileJobs)
            options |= FtpOptClientMark;
        job->options = options;
        m_ftpworker->AddJob(job, true, false);
        // Read while the lock is still held: once it is free, the engine may already be working on
        // the job.
        number = job->jobNumber;
    }

    // The credentials in the address are masked here, while secrets in the message are masked by
    // Queue. The owner gets the report only after the client lock is released.
    ReportOutput(13, number,
                 ftpWorkerCmdBase::MaskCredentials(address) + "\n[" +
                     wxString::Format("%zu", number) + "] " +
                     wxString::FromUTF8(message.data(), message.size()));
    // ONDS_IDLE leaves the state alone. While connecting, only states below ONDS_CONNECTED are
    // taken, as in SetState.
    if (newState != ONDS_IDLE && (newState < ONDS_CONNECTED || m_state != ONDS_CONNECTING))
        m_state = newState;
    // Remembered under its number for GetSendMsg and for cancelling the job.
    m_sentMsgs[number] = message;
    return static_cast<OND_RESULTCODE>(number);
}

// Builds an address from a base, the stored credentials and an optional path. A base without "://"
// gives an empty string, which SendMsgBuffer later refuses as an invalid address.
wxString Ondo::BuildUrl(const wxString& base, const wxString& path, bool encodePath) const
{
    const size_t marker = base.find("://");
    if (marker == wxString::npos)
        return wxString();
    wxString credentials = "://";
    // User "ann" with password "pw" gives "ann:pw@", and without a password "ann@". A password
    // without a user is left out. Encoding keeps characters such as "@" or ":" in them from being
    // read as separators.
    if (!m_user.empty() && !m_password.empty())
        credentials += ftpWorkerCmdBase::UrlEncodeCredential(m_user) + ":" +
                       ftpWorkerCmdBase::UrlEncodeCredential(m_password) + "@";
    else if (!m_user.empty())
        credentials += ftpWorkerCmdBase::UrlEncodeCredential(m_user) + "@";
    const wxString scheme = base.substr(0, marker);
    wxString rest = base.substr(marker + 3);
    wxString query;
    // The query is taken off before the encoding, so its "?" and "=" are not encoded as part of
    // the path.
    const size_t question = rest.rfind('?');
    if (question != wxString::npos) {
        query = rest.substr(question);
        rest = rest.substr(0, question);
    }
    if (encodePath) {
        // Only the path is encoded: a host's port keeps its ":".
        const size_t slash = rest.find('/');
        if (slash != wxString::npos)
            rest = rest.substr(0, slash) + ftpWorkerCmdBase::UrlEncodePath(rest.substr(slash));
    }
    wxString result = scheme + credentials + rest + query;
    if (!path.empty()) {
        if (!result.EndsWith("/"))
            result += "/";
        result += path;
    }
    return result;
}

// Starts from the base address, whereas UrlAppendScript starts from the current m_url. A message
// id without an entry gives the address with a closing "/" only.
wxString Ondo::BuildUrl(int messageId) const
{
    Guard guard(*this);
    wxString address = BuildUrl(m_baseUrl, wxString(), true);
    if (!address.EndsWith("/"))
        address += "/";
    const auto found = m_actionMap.find(messageId);
    if (found != m_actionMap.end())
        address += wxString::FromUTF8(found->second.data(), found->second.size());
    return address;
}

// Gives the address a message is sent to: m_url with the script for this message id. Exactly one
// "/" is put between them if m_url has none at its end.
wxString Ondo::UrlAppendScript(int messageId) const
{
    Guard guard(*this);
    wxString address = m_url;
    if (!address.EndsWith("/"))
        address += "/";
    const auto found = m_actionMap.find(messageId);
    if (found != m_actionMap.end())
        address += wxString::FromUTF8(found->second.data(), found->second.size());
    return address;
}

// A second entry for the same message id replaces the first.
void Ondo::ActionMapAdd(int messageId, const std::string& path)
{
    Guard guard(*this);
    m_actionMap[messageId] = path;
}

// An empty result means that the job is unknown or already forgotten, as SendMsgBuffer does not
// accept empty messages.
std::string Ondo::GetSendMsg(size_t job) const
{
    Guard guard(*this);
    const auto found = m_sentMsgs.find(job);
    return found == m_sentMsgs.end() ? std::string() : found->second;
}

// ---------------------------------------------------------------------------
// Addresses from the service, secrets, the owner's reads

namespace {

// Scheme (lower case), host (lower case, without port and user information)
// and port (the scheme's default when the address names none; 0 when it is
// no number or the scheme has no default).
bool splitAddress(const wxString& address, wxString& scheme, wxString& host, long& port)
{
    // Returns false when there is no "://" or no host. A port that can't be used is no failure
    // here: it comes back as 0, and the caller has to test for it.
    const size_t marker = address.find("://");
    if (marker == wxString::npos)
        return false;
    scheme = address.substr(0, marker).Lower();
    wxString rest = address.substr(marker + 3);
    // Cut before looking for "@" and ":", so that these characters in a path or query are not
    // taken for user information or a port.
    const size_t end = rest.find_first_of("/?#");
    if (end != wxString::npos)
        rest = rest.substr(0, end);
    // Everything up to the last "@" is user information: "ann:pw@host:81" leaves "host:81".
    const size_t at = rest.rfind('@');
    if (at != wxString::npos)
        rest = rest.substr(at + 1);
    wxString portText;
    // An IPv6 host contains colons itself, so the port is looked for only after the bracket:
    // "[::1]:8080" gives host "[::1]" and port 8080.
    if (rest.StartsWith("[")) {
        const size_t close = rest.find(']');
        host = close == wxString::npos ? rest : rest.substr(0, close + 1);
        if (close != wxString::npos && close + 1 < rest.length() && rest[close + 1] == ':')
            portText = rest.substr(close + 2);
    } else {
        const size_t colon = rest.find(':');
        host = colon == wxString::npos ? rest : rest.substr(0, colon);
        if (colon != wxString::npos)
            portText = rest.substr(colon + 1);
    }
    host.MakeLower();
    port = 0;
    // "host:" with nothing after the colon counts as no port, so https gives 443 and http 80.
    // Text, a negative number or 70000 gives 0.
    if (portText.empty()) {
        if (scheme == "https")
            port = 443;
        else if (scheme == "http")
            port = 80;
    } else if (!portText.IsNumber() || !portText.ToLong(&port) || port <= 0 || port > 65535) {
        port = 0;
    }
    return !host.empty();
}

bool isLoopback(const wxString& host)
{
    return host == "localhost" || host == "[::1]" || host.StartsWith("127.");
}

} // namespace

// Accepts an address only if it names the same host and port as the base address. Ports are
// compared with defaults filled in, so https with no port matches https with 443, and a port of 0
// on either side is refused.
bool Ondo::IsTrustedServiceUrl(const wxString& address) const
{
    Guard guard(*this);
    wxString scheme;
    wxString host;
    wxString baseScheme;
    wxString baseHost;
    long port = 0;
    long basePort = 0;
    if (!splitAddress(address, scheme, host, port) ||
        !splitAddress(m_baseUrl, baseScheme, baseHost, basePort))
        return false;
    // Another port of the same host may be another server altogether.
    if (host != baseHost || port == 0 || port != basePort)
        return false;
    // Plain http is accepted on a loopback host only. For any other host both addresses must be
    // https, so with a plain http base there no address is accepted.
    if (scheme == "https")
        return baseScheme == "https" || isLoopback(host);
    return scheme == "http" && isLoopback(host) && (baseScheme == "http" || baseScheme == "https");
}

wxString Ondo::RedactSecrets(const wxString& text) const
{
    // A reply may carry a password (a new account's): its value goes too.
    // Short passwords would mask ordinary words; addresses are masked as a
    // whole where they are written.
    return secrets::Redact(text, m_password);
}

// Lists the files still in the list, without folders, each with its sent mark and a reason. The
// service's text comes first; code 12 without a text gives "Refused with code 12.", and with
// neither the reason stays empty.
std::vector<Ondo::UnfinishedFile> Ondo::UnfinishedFilesOf(ONDFileList& list)
{
    std::vector<UnfinishedFile> files;
    ONDFileList::Locker listLock(list);
    for (const FileItem* item : list.items) {
        if (item->type == FT_FOLDER)
            continue;
        UnfinishedFile file;
        file.folder = item->relPath;
        file.name = item->GetFullName();
        file.sent = (item->flags & FileItem::FLAG_SENT) != 0;
        if (!item->reasonText.empty())
            file.reason = item->reasonText;
        else if (item->reasonCode != 0)
            file.reason = wxString::Format(_("Refused with code %d."), item->reasonCode);
        files.push_back(file);
    }
    return files;
}

// During an upload the answer comes from the live list. Otherwise, and also during a download, it
// is what DeleteFileList saved at the end of the last upload.
std::vector<Ondo::UnfinishedFile> Ondo::GetUnfinishedFiles() const
{
    Guard guard(*this);
    if (m_fileList && !(m_syncData.options & SYNC_OPT_DOWNLOAD))
        return UnfinishedFilesOf(*m_fileList);
    return m_unfinished;
}

// Empty when no file is current: the handlers clear it after each finished file, and so does an
// abort.
wxString Ondo::GetCurrentFile() const
{
    Guard guard(*this);
    return m_currentFile;
}

int Ondo::GetLastErrorCode() const
{
    Guard guard(*this);
    return m_lastErrorCode;
}

std::string Ondo::GetLastErrorText() const
{
    Guard guard(*this);
    return m_lastErrorText;
}

// Returns a copy made under the lock, so the caller can go through it while a new connect reply
// replaces the map.
std::map<std::string, std::string> Ondo::GetUrlMap() const
{
    Guard guard(*this);
    return m_urlMap;
}
