#pragma once
// The client of the hosting service Zentra: one session (credentials, the
// service address, the action paths the service announces, the user's
// hosting accounts) and a state that says which replies are expected. Every
// request is a JSON text from ONDMsgFactory sent as an HTTP POST job of the
// transfer engine; each finished reply goes to the reply handler that the
// state and the reply's id select. The owner hears of everything through
// five callbacks.
//
// Threading: the owner calls the public operations on its thread; job
// feedback, reply handling and the requests the handlers send run on the
// transfer engine's worker thread. One recursive client lock guards the
// client's state; the handlers run under it. It is never held while a
// callback runs: reports made under the lock are kept and delivered by the
// same thread once it has let go of its last hold on the lock, so a callback
// may call the client (and wait for another thread). The data members are
// public for the reply handlers; the owner reads them through the accessors
// below, which take the lock. Queuing a job never calls back synchronously.
//
// Lock order: the client lock, then a file list's lock, then the engine's
// lock (job numbers are taken and jobs added under it).
//
// Destroying the client cancels its jobs and waits for a running feedback
// call to return; never destroy it from inside one of its callbacks.
//
// Credentials go only to the service: addresses that the service's replies
// hand out (an account's api_url, an upload_url) are used only when they are
// https on the host and port of the address given to Connect (plain http
// only when that host is a loopback address). Texts handed to callbacks and log lines
// never hold the password: addresses show "***:***" for their credentials.

#include "ONDConfig.h"
#include "ONDMessageIds.h"
#include "SAccountData.h"
#include "SSyncData.h"

#include <json/json.h>
#include <wx/string.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class FtpWorkerEngine;
class ftpWorkerMsg;
class ONDFileList;
class ONDMsgFactory;
class ONDRespHandler;
class ONDRespHandler_AfterMakeDir;
class ONDRespHandler_AfterMove;
class ONDRespHandler_AfterUpload;
class ONDRespHandler_Connect;
class ONDRespHandler_CreateAccount;
class ONDRespHandler_Delete;
class ONDRespHandler_DirListing;
class ONDRespHandler_Dummy;
class ONDRespHandler_FolderDownload;
class ONDRespHandler_GetFile;
class ONDRespHandler_Transaction;
class ONDRespHandler_TransactionClose;
class ONDRespHandler_Upload;
class ONDRespHandler_UserInfo;
class FileItem;

// Which replies the client expects.
enum OND_CLIENT_STATE : int {
    ONDS_IDLE = 0,
    ONDS_CONNECTING = 1,
    ONDS_READY = 2,
    ONDS_CONNECTED = 3,
    ONDS_DOWNLOADING = 4,
    ONDS_MANIFEST_SENT = 5,
    ONDS_UPLOADING = 6,
    ONDS_CLOSING = 7
};

// Negative: a refused operation (texts from Ondo::GetErrorText); otherwise a
// job number, or the kind of a callback report.
typedef int OND_RESULTCODE;
enum : int {
    OND_NOCALLBACKS = -1,
    OND_TRANSACTIONINPROGRESS = -2,
    OND_EMPTYURL = -3,
    OND_EMPTYMESSAGE = -4,
    OND_NOACTIONURL = -5,
    OND_NOMSGFACTORY = -6,
    OND_NOSLUGID = -7,
    OND_SLUGIDNOTFOUND = -8,
    OND_PREVIOUSTRANSACTION = -9,
    OND_NOTCONNECTED = -10,
    OND_NOVALIDSLUGID = -11,
    OND_NOFILES = -12,
    OND_NODOWNLOADMANIFEST = -13,
    OND_NOTALLOWED = -14,
    OND_SUSPENDED = -15,
    // Not among the service's codes: a download's empty file could not be
    // made in the target folder (something that is no file is in its way).
    OND_LOCALFILEFAILED = -16,
    // Nor this: the local path of a download would lead out of the
    // destination folder through a symbolic link already there.
    OND_LOCALPATHOUTSIDE = -17
};

// What OperationIsAllowed is asked.
enum OND_PERMISSION : int { OND_PERM_READ = 0, OND_PERM_CHANGE = 1, OND_PERM_WRITE = 2 };

// kind, job number (0 when none), text, the owner's user data.
typedef void (*OND_REPORT_CB)(OND_RESULTCODE kind, size_t job, const wxString& text,
                              void* userData);
// client state, job number, text, the owner's user data.
typedef void (*OND_JOBSTATUS_CB)(int state, size_t job, const wxString& text, void* userData);

class Ondo {
public:
    Ondo();
    ~Ondo();
    Ondo(const Ondo&) = delete;
    Ondo& operator=(const Ondo&) = delete;

    // --- set-up ---------------------------------------------------------
    void SetFtpWorker(FtpWorkerEngine* engine, const wxString& appId);
    void ClearFtpWorker();
    void SetCallbacks(OND_REPORT_CB connectCB, OND_REPORT_CB transactionCB,
                      OND_REPORT_CB finishedCB, void* userData, OND_REPORT_CB outputCB,
                      OND_JOBSTATUS_CB jobStatusCB);
    void Config(const ONDConfig& config);
    void SetUser(const wxString& user, const wxString& password);
    void SetState(OND_CLIENT_STATE state);
    OND_CLIENT_STATE GetState() const;
    bool IsConnected() const;
    static std::string GetVersionString();
    static wxString GetErrorText(OND_RESULTCODE code);

    // --- session --------------------------------------------------------
    OND_RESULTCODE Connect(const wxString& address, int64_t requestId);
    OND_RESULTCODE Connect(const wxString& address, const wxString& user, const wxString& password,
                           const wxString& authType, int64_t requestId);
    OND_RESULTCODE GetAccountInfo(int64_t requestId);
    void SetSessionId(const std::string& sessionId);
    void AbortFurtherProcessing();
    // The answers of the requests still out (a sign-in, a listing) are no
    // longer awaited: their jobs are cancelled, so that none of them acts on
    // what the owner does next. A close request goes on, since the service
    // must hear it. A client that was signing in is idle again.
    void DropPendingReplies();
    // For the owner's end: a transaction this client holds open on the
    // service (running, closing, or left open by a time-out or a lost
    // connection) is closed there, its uploads cancelled, and the call waits
    // at most `bound` for the service to take the close. No report reaches
    // the owner of it. True when no transaction is left open.
    bool CloseForExit(std::chrono::milliseconds bound);

    // --- sending --------------------------------------------------------
    // A download to localPath may name the folder it must land in
    // (localRoot) and the size the service listed for it (listedSize, -1
    // for none): see ftpWorkerMsg.
    OND_RESULTCODE SendMsgBuffer(const std::string& message, int messageId,
                                 OND_CLIENT_STATE newState, int64_t requestId,
                                 const wxString& localPath, int confirm, uint32_t flags,
                                 const wxString& localRoot = wxString(), int64_t listedSize = -1);
    wxString BuildUrl(const wxString& base, const wxString& path, bool encodePath) const;
    wxString BuildUrl(int messageId) const;
    wxString UrlAppendScript(int messageId) const;
    void ActionMapAdd(int messageId, const std::string& path);
    std::string GetSendMsg(size_t job) const;

    // --- accounts, paths and remote files ---------------------------------
    void SlugsMapAdd(int id, const std::string& slug, const std::string& publish_url,
                     const std::string& stream_url, const std::string& site_url,
                     const std::string& shop_url, const std::string& storage_url,
                     const std::string& forms_url, const std::string& albums_url,
                     const std::string& api_url, const std::string& status);
    bool SlugsMapGet(std::map<int, SAccountData>& out) const;
    const SAccountData* GetAccountData(int id) const;
    int GetSlugIdFromPath(int64_t accountId, wxString& path);
    bool OperationIsAllowed(OND_PERMISSION permission, int64_t accountId,
                            const wxString& path) const;
    bool UrlMapGet(std::string& out) const;
    wxString UrlMapGetKey(const std::string& id) const;
    OND_RESULTCODE GetDirListing(int64_t accountId, const wxString& path, int64_t requestId);
    OND_RESULTCODE Delete(int64_t accountId, const wxString& path, bool recursive,
                          int64_t requestId);
    OND_RESULTCODE MkDir(int64_t accountId, const wxString& path, bool recursive,
                         const std::string& mode, int64_t requestId);
    OND_RESULTCODE Move(int64_t accountId, const wxString& path, const wxString& newPath,
                        int64_t requestId);
    OND_RESULTCODE PassthroughCommand(int64_t accountId, int messageId, const std::string& json,
                                      int64_t requestId);
    OND_RESULTCODE PassthroughCommand(int messageId, const std::string& message, int64_t requestId);

    // --- synchronisation --------------------------------------------------
    ONDFileList* EditFileList();
    OND_RESULTCODE StartSync(const SSyncData* syncData);
    OND_RESULTCODE StartSyncUpload();
    OND_RESULTCODE StartSyncDownload();
    void FillQueue(int64_t requestId);
    OND_RESULTCODE StopCurrentSync(bool problem, int64_t requestId);
    OND_RESULTCODE GetFile(uint64_t itemId, wxString* localPath);
    void NotifyCreatedLocalEmptyFile(uint64_t itemId, const wxString& localPath);
    void OnStarted(size_t job);
    void OnProgress(size_t job);

    // --- job feedback and replies -------------------------------------------
    static void OnFtpFeedbackCB(size_t job, void* client);
    void OnReady(size_t job);
    bool HandleErrorMsg(size_t job, const Json::Value& response);
    bool SelectRespHandler(int replyId);
    bool IsIgnoreJob(size_t job, bool remove);
    bool IsPassthroughJob(size_t job);
    void CallOutputCB(OND_RESULTCODE kind, size_t job);
    void CallOnFinishedCB(OND_RESULTCODE kind, size_t job, const wxString& text);
    void OnFinishedTransaction(bool success, ONDRespHandler* handler);

    // --- reports, for the handlers ------------------------------------------
    // Each is delivered once the client lock is let go (see the top).
    void ReportConnect(OND_RESULTCODE kind, size_t job, const wxString& text);
    void ReportTransaction(OND_RESULTCODE kind, size_t job, const wxString& text);
    void ReportOutput(OND_RESULTCODE kind, size_t job, const wxString& text);
    void ReportJobStatus(int state, size_t job, const wxString& text);

    // --- the owner's reads (take the lock) ------------------------------------
    // A file of an upload that did not reach the service.
    struct UnfinishedFile {
        wxString folder; // its folder in the remote tree, beginning and ending with "/"
        wxString name;
        // The service's reason when it refused the file; empty when the file
        // was never sent, or its sending failed or was stopped.
        wxString reason;
        // Its upload had begun: the service may hold it without having said so.
        bool sent = false;
    };
    // The files of the running upload, or of the last one that ended, that
    // have not reached the service: refused, failed, or not (yet) sent.
    std::vector<UnfinishedFile> GetUnfinishedFiles() const;
    wxString GetCurrentFile() const;
    int GetLastErrorCode() const;
    std::string GetLastErrorText() const;
    std::map<std::string, std::string> GetUrlMap() const;

    // Whether an address the service handed out may receive the
    // credentials: https on the host and port of m_baseUrl (a port left out
    // is the scheme's default), or http there when that host is a loopback
    // address and m_baseUrl is http or https.
    bool IsTrustedServiceUrl(const wxString& address) const;
    // The text with the password (and any "password" member of a JSON text)
    // masked, for every text that leaves the client.
    wxString RedactSecrets(const wxString& text) const;

    // Holds the client lock for its own life; reports made meanwhile are
    // delivered when the thread's outermost hold ends.
    class Guard {
    public:
        explicit Guard(const Ondo& client);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        const Ondo& m_client;
    };

    // --- state (touch only under the client lock) -----------------------------
    OND_CLIENT_STATE m_state = ONDS_IDLE;
    ONDConfig m_config;
    wxString m_user;
    wxString m_password;
    wxString m_appId = "ZentraLib";
    int m_groupId = 0;
    wxString m_url;
    wxString m_baseUrl;
    wxString m_authType;
    wxString m_switches;
    // The service may hold a transaction of this client open: one ended
    // here by a time-out or a lost connection, or whose close has not been
    // answered yet. Cleared only by the service's answer to a close.
    bool m_interrupted = false;
    SSyncData m_syncData;
    FtpWorkerEngine* m_ftpworker = nullptr;
    bool m_ownFtpWorker = false;
    ONDFileList* m_fileList = nullptr;
    ONDMsgFactory* m_msgFactory = nullptr;
    std::map<int, std::map<int, ONDRespHandler*>> m_handlers;
    std::map<int, std::string> m_actionMap;
    std::map<std::string, std::string> m_urlMap;
    std::map<int, SAccountData> m_slugsMap;
    std::map<size_t, std::string> m_sentMsgs;
    std::list<size_t> m_passthroughJobs;
    std::list<size_t> m_ignoreJobs;
    int m_slugId = -1;
    int m_lastErrorCode = 0;
    std::string m_lastErrorText;
    ONDRespHandler* m_respHandler = nullptr;

    ONDRespHandler_UserInfo* m_hUserInfo;
    ONDRespHandler_Connect* m_hConnect;
    ONDRespHandler_DirListing* m_hDirListing;
    ONDRespHandler_Upload* m_hUpload;
    ONDRespHandler_Transaction* m_hTransaction;
    ONDRespHandler_FolderDownload* m_hFolderDownload;
    ONDRespHandler_AfterUpload* m_hAfterUpload;
    ONDRespHandler_TransactionClose* m_hTransactionClose;
    ONDRespHandler_CreateAccount* m_hCreateAccount;
    ONDRespHandler_GetFile* m_hGetFile;
    ONDRespHandler_Delete* m_hDelete;
    ONDRespHandler_AfterMove* m_hAfterMove;
    ONDRespHandler_AfterMakeDir* m_hAfterMakeDir;
    ONDRespHandler_Dummy* m_hDummy;

    wxString m_currentFile;
    int64_t m_fileBytesDone = 0;
    int64_t m_fileBytes = 0;
    int64_t m_bytesDone = 0;
    int64_t m_bytesTotal = 0;
    int64_t m_filesLeft = 0;
    int64_t m_filesTotal = 0;

    void* m_userData = nullptr;
    OND_REPORT_CB m_connectCB = nullptr;
    OND_REPORT_CB m_transactionCB = nullptr;
    OND_REPORT_CB m_finishedCB = nullptr;
    OND_REPORT_CB m_outputCB = nullptr;
    OND_JOBSTATUS_CB m_jobStatusCB = nullptr;

    // The job whose time-out has been reported (reported once).
    size_t m_timedOutJob = static_cast<size_t>(-1);
    // Close requests on their way; m_interrupted is cleared only once the
    // service has answered one of them.
    std::set<size_t> m_closeJobs;
    // Manifest batches of the running upload whose answer has not been
    // handled yet: the transaction is closed as done only once there is
    // none, so that a batch the service refuses ends the upload failed.
    std::set<size_t> m_manifestJobs;
    // The service may hold a transaction this client did not open, or does
    // not know to be open: one an earlier run of the application left (a
    // new client starts with it), or one a manifest opened whose answer was
    // given up. The next upload closes it first.
    bool m_foreignTransaction = true;
    // The account whose transaction StartSync closed just now (-1: none),
    // so that the upload it starts does not close it again.
    int64_t m_staleClosedFor = -1;

private:
    // The session, account and permission checks of a remote-file request;
    // 0 when it may go.
    OND_RESULTCODE ResolveRemotePath(int64_t accountId, OND_PERMISSION permission, wxString& path,
                                     int& account);
    // Keeps a report for delivery after the lock is let go.
    void Queue(OND_REPORT_CB callback, OND_RESULTCODE kind, size_t job, const wxString& text);
    // Cancels the running jobs of this client: those sent with SendMsgBuffer
    // and the uploads of the running transaction (by their client id).
    void CancelSentJobs(bool withUploads);
    // The remote path a download item is fetched from.
    wxString RemotePathOf(FileItem* item) const;
    // The close request of the transaction with the given reason.
    OND_RESULTCODE SendClose(int reason, OND_CLIENT_STATE newState, int64_t requestId);
    // After a handled reply: what the client's state asks for (OnReady).
    void AfterHandled(size_t job, int64_t requestId);
    // Deletes the sync's file list, keeping the upload's unfinished files.
    void DeleteFileList();
    static std::vector<UnfinishedFile> UnfinishedFilesOf(ONDFileList& list);
    // Whether a download or an upload transaction is under way.
    bool InSync() const;
    // An error in the middle of a sync ends it: its jobs are cancelled, its
    // list is dropped and the client is idle again, so that the next sync
    // starts clean. An open upload transaction is closed with reason 3 and
    // the close's answer is ignored.
    void EndSyncOnError();
    // One line per item still in the list (refused or failed), naming it.
    wxString FailedItemsText();
    // Builds the first manifest batch of the upload and sends it, opening
    // the transaction.
    OND_RESULTCODE SendFirstManifest();
    // The reply to the first manifest of a transaction was a refusal: the
    // service may still hold a transaction that ended without a close (the
    // application was ended, or the close was lost). That one is closed and
    // the manifest sent again, once per upload. False when this is no such
    // reply, or the second refusal, which takes the usual road.
    bool RetryAfterStaleTransaction(size_t job, int replyId, const Json::Value& response);
    // Cancels a job of this client; a close request among them no longer
    // counts as on its way.
    void CancelOwnJob(size_t job);
    // The inactivity time-out, looked at after every notification of a job.
    void WatchInactivity(size_t jobNumber, const ftpWorkerMsg& job);
    // Closes, as stopped by a problem, the transaction that the last upload
    // left open on the service, at the API address of its account; the
    // answer is dropped.
    OND_RESULTCODE SendStaleClose();
    // Ends the transaction here when the service cannot be reached: its
    // jobs are cancelled, its list dropped, and the client is idle again,
    // with the transaction marked as still to be closed on the service.
    void EndTransactionLocally();

    mutable std::recursive_mutex m_lock;
    // Feedback calls running on some thread; the destructor waits for none.
    int m_activeCallbacks = 0;
    // The client id the uploads of the running transaction carry.
    size_t m_uploadClientId = 0;
    bool m_uploadClientIdSet = false;
    // The running upload has met a refusal of its first manifest already.
    bool m_staleRetried = false;
    // What GetUnfinishedFiles gives once the upload's list is gone.
    std::vector<UnfinishedFile> m_unfinished;

    friend class Guard;
};
