#pragma once
// The client request layer: one request operation per kind of transfer job,
// batches of downloads and uploads, and the handler of the status events of
// the jobs whose event handler is the layer itself.
//
// Threads: the request, batch and setting operations run on the client's
// thread (the one that processes the layer's events). Each takes the
// engine's lock while it reads the current server and adds its job, so that
// the two are one step against the worker threads, and reads the job's
// number and server before letting go: a worker may run and clean up the
// job the moment the lock is free. onStatus runs where the layer's queued
// events are processed; m_filesWaitingForFolder is used on that thread only.
//
// No operation fails at once: each adds a job and returns its number, and a
// problem shows later in the job's state and text. A request that would put
// a line break or a NUL into a command sent to the server (in its address,
// its remote name or the name it renames), or a chmod whose mode is not
// octal digits, is refused before anything is sent: its job is added
// already failed (never queued) and announced like any other failure.
//
// The layer shows no window itself (no GUI code in the library): what it
// would put in a message box goes to the hook the owner sets, and is only
// logged when there is none.

#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/event.h>
#include <wx/longlong.h>
#include <wx/string.h>

#include <cstddef>
#include <map>

class CPostParametersList;
class StreamObject;

// Uploads that wait for a make-folder job; see m_filesWaitingForFolder.
struct SFilesWaitingForFolderInfo {
    wxArrayString files;                  // names relative to localFolder
    wxString remoteUrl;                   // the remote folder that receives them
    wxString localFolder;                 // joined in front of each name as it is: ends with "/"
    wxEvtHandler* eventHandler = nullptr; // not owned
};

// What the layer would show in a message box: the text, the caption and the
// base library's style bits (wxOK, wxICON_ERROR, wxCENTRE). Called on the
// client's thread, synchronously.
typedef void (*FtpWorkerMessageBoxHook)(const wxString& text, const wxString& caption, long style,
                                        void* data);

class FtpWorkerBase : public FtpWorkerEngine {
public:
    // The integer goes to the engine (where it has no effect).
    FtpWorkerBase(wxEvtHandler* owner, int unused);
    explicit FtpWorkerBase(int unused);
    ~FtpWorkerBase() override;
    FtpWorkerBase(const FtpWorkerBase&) = delete;
    FtpWorkerBase& operator=(const FtpWorkerBase&) = delete;

    // Without keep, the id goes to the next job that takes a server and is
    // then cleared.
    void SetCurrentServer(int serverId, bool keep);
    // 0, 1 or 2; a larger value is ignored.
    void SetHttpAuthType(EHttpAuthType type);
    void SetMessageBoxHook(FtpWorkerMessageBoxHook hook, void* data);

    // Begin and end a batch: entering with a server other than -1 pins it
    // for every job until the batch is left; every leave clears the pin.
    bool EnterLoop(int serverId);
    // False (and a warning line) when no batch is open.
    bool LeaveLoop();
    // The last step of every request operation: the options the layer adds
    // to every job, the job's server, the default callback, then the engine
    // takes the job and queues it.
    void commonTasks(ftpWorkerMsg* job, int serverId);

    // Handler of twEVT_WORKER_STATUS and twEVT_WORKER_PROGRESS.
    void onStatus(wxThreadEvent& event);

    // Request operations. Paths and the remote folder of the batch
    // operations are joined as they are: folders end with "/".
    size_t putFile(const wxString& localPath, EFtpWorkerProtocols protocol, const wxString& url,
                   const wxString& remoteName, const wxString& proxy, wxEvtHandler* handler,
                   FtpOptionFlags options, void* userData, size_t clientId,
                   ETransferType transferType);
    size_t putBuffer(const wxString& text, EFtpWorkerProtocols protocol, const wxString& url,
                     const wxString& remoteName, const wxString& proxy, wxEvtHandler* handler,
                     FtpOptionFlags options, void* userData, size_t clientId,
                     ETransferType transferType);
    void putFolder(const wxString& localPath, EFtpWorkerProtocols protocol, const wxString& url,
                   const wxString& remoteName, const wxString& proxy, wxEvtHandler* handler,
                   FtpOptionFlags options, size_t clientId, ETransferType transferType,
                   int serverId);
    void putNewDir(const wxString& url, EFtpWorkerProtocols protocol, const wxString& proxy,
                   wxEvtHandler* handler, FtpOptionFlags options, void* userData, size_t clientId,
                   ETransferType transferType);
    size_t getFile(const wxString& url, EFtpWorkerProtocols protocol, const wxString& localPath,
                   const wxString& proxy, wxEvtHandler* handler, FtpOptionFlags options,
                   void* userData, ConfirmType confirm, size_t clientId, const wxULongLong size,
                   const wxDateTime& time, ETransferType transferType);
    void getStream(const wxString& url, EFtpWorkerProtocols protocol, const wxString& proxy,
                   StreamObject* stream, wxEvtHandler* handler, FtpOptionFlags options,
                   size_t clientId, void* userData, const wxULongLong size, const wxDateTime& time,
                   ETransferType transferType);
    void getZipStream(const wxString& url, EFtpWorkerProtocols protocol, const wxString& proxy,
                      StreamObject* stream, wxEvtHandler* handler, FtpOptionFlags options,
                      size_t clientId, const wxULongLong size, ETransferType transferType);
    size_t getFileInfo(const wxString& url, EFtpWorkerProtocols protocol, const wxString& proxy,
                       wxEvtHandler* handler, FtpOptionFlags options, void* userData);
    size_t getDirListing(const wxString& url, EFtpWorkerProtocols protocol, wxEvtHandler* handler,
                         const wxString& proxy, FtpOptionFlags options, const wxString& localFolder,
                         size_t clientId, void* userData, ETransferType transferType,
                         long subClientId);
    void rename(const wxString& url, EFtpWorkerProtocols protocol, const wxString& currentName,
                const wxString& newName, const wxString& proxy, wxEvtHandler* handler,
                FtpOptionFlags options, void* userData);
    void delFile(const wxString& url, EFtpWorkerProtocols protocol, const wxString& name,
                 const wxString& proxy, wxEvtHandler* handler, FtpOptionFlags options,
                 void* userData);
    void delFolderWithContent(const wxString& url, EFtpWorkerProtocols protocol,
                              const wxString& name, const wxString& proxy, wxEvtHandler* handler,
                              FtpOptionFlags options, void* userData);
    size_t chmod(const wxString& url, EFtpWorkerProtocols protocol, const wxString& name,
                 const wxString& mode, const wxString& proxy, wxEvtHandler* handler,
                 FtpOptionFlags options, void* userData);
    size_t postRequest(const wxString& url, const CPostParametersList& fields,
                       wxEvtHandler* handler, const wxString& switches, const wxString& localPath,
                       void* userData);
    size_t getRequest(const wxString& url, wxEvtHandler* handler, const wxString& switches,
                      void* userData);

    // Makes the local folder for a remote folder (url names it without a
    // trailing "/"; the local folder takes the name the address's last
    // segment decodes to), then queues its listing. A remote folder name that
    // would lead out of localParent (also through a symbolic link already
    // there) is refused: nothing is made or queued.
    void getFolder(const wxString& url, EFtpWorkerProtocols protocol, const wxString& localParent,
                   const wxString& proxy, wxEvtHandler* handler, FtpOptionFlags options,
                   void* userData, size_t clientId, ETransferType transferType);

    // One download per directory entry (the entries of a listing: name,
    // isDir, isLink, size, modTime and GetLink(ups, target)); each name joins
    // the address as itself, a "%" in it included. A name or link
    // target that would put a file outside localFolder, by its own text or
    // through a symbolic link already in the folder, is refused with a
    // message: nothing is queued for it. The result is LeaveLoop's.
    template <class Entries>
    requires requires(Entries& e) { e.begin()->isDir; }
    bool getFiles(Entries& entries, EFtpWorkerProtocols protocol, const wxString& remoteFolder,
                  const wxString& localFolder, const wxString& proxy, wxEvtHandler* handler,
                  FtpOptionFlags options, void* userData, ETransferType transferType);

    // One upload per name (a folder becomes a folder upload).
    void putFiles(const wxArrayString& names, EFtpWorkerProtocols protocol, const wxString& url,
                  const wxString& proxy, wxEvtHandler* handler, FtpOptionFlags options,
                  const wxString& localFolder, void* userData, size_t clientId,
                  ETransferType transferType);
    // The same for the entries' names.
    template <class Entries>
    requires requires(Entries& e) { e.begin()->isDir; }
    void putFiles(Entries& entries, EFtpWorkerProtocols protocol, const wxString& url,
                  const wxString& proxy, wxEvtHandler* handler, FtpOptionFlags options,
                  const wxString& localFolder, void* userData, size_t clientId,
                  ETransferType transferType);

    bool m_listHidden = false;
    // Uploads waiting for the make-folder job of that number. The layer adds
    // no entry itself: a client registers one (on the thread that processes
    // the layer's events) before the make-folder job reaches a final state.
    std::map<size_t, SFilesWaitingForFolderInfo> m_filesWaitingForFolder;
    int m_serverTimeZone = 0;
    bool m_tempUploadName = false;
    EHttpAuthType m_httpAuthType = HttpAuthAny;
    wxEvtHandler* m_owner = nullptr; // not owned

private:
    // A job of the request operations, numbered and made with the handler
    // and options given.
    ftpWorkerMsg* newJob(wxEvtHandler* handler, FtpOptionFlags options);
    // What the trace line of a request shows after the job's number.
    enum class TraceWith { Number, Server, Text };
    // commonTasks, then the trace line; the job's number. A job whose names
    // cannot be sent is added failed instead of queued.
    size_t submit(ftpWorkerMsg* job, int serverId, const char* format, TraceWith with,
                  const wxString& text = wxString());
    void showMessage(const wxString& text, const wxString& caption, long style);
    // Lets pending events run between the items of a batch; true when a
    // cancel-all asks the batch to stop.
    bool batchCancelled();
    // One entry of getFiles; false when it was refused.
    bool getEntry(const wxString& name, bool isDir, bool isLink, bool linkOk, int ups,
                  const wxString& target, EFtpWorkerProtocols protocol,
                  const wxString& remoteFolder, const wxString& localFolder, const wxString& proxy,
                  wxEvtHandler* handler, FtpOptionFlags options, void* userData, size_t clientId,
                  const wxULongLong& size, const wxDateTime& time, ETransferType transferType);
    size_t beginGetFiles();
    bool endGetFiles();
    void traceListPut();

    FtpWorkerMessageBoxHook m_messageBoxHook = nullptr;
    void* m_messageBoxData = nullptr;
};

template <class Entries>
requires requires(Entries& e)
{
    e.begin()->isDir;
}
bool FtpWorkerBase::getFiles(Entries& entries, EFtpWorkerProtocols protocol,
                             const wxString& remoteFolder, const wxString& localFolder,
                             const wxString& proxy, wxEvtHandler* handler, FtpOptionFlags options,
                             void* userData, ETransferType transferType)
{
    const size_t clientId = beginGetFiles();
    for (auto& entry : entries) {
        int ups = 0;
        wxString target;
        // A listing marks a link as a folder too (it cannot tell what the
        // link points to): a link is fetched as a link, by its target.
        const bool linkOk = entry.isLink && entry.GetLink(ups, target);
        getEntry(entry.name, entry.isDir && !entry.isLink, entry.isLink, linkOk, ups, target,
                 protocol, remoteFolder, localFolder, proxy, handler, options, userData, clientId,
                 wxULongLong(entry.size), entry.modTime, transferType);
        if (batchCancelled())
            break;
    }
    return endGetFiles();
}

template <class Entries>
requires requires(Entries& e)
{
    e.begin()->isDir;
}
void FtpWorkerBase::putFiles(Entries& entries, EFtpWorkerProtocols protocol, const wxString& url,
                             const wxString& proxy, wxEvtHandler* handler, FtpOptionFlags options,
                             const wxString& localFolder, void* userData, size_t clientId,
                             ETransferType transferType)
{
    traceListPut();
    wxArrayString names;
    for (auto& entry : entries) {
        names.Add(entry.name);
        // A cancel-all while the names are gathered cancels the uploads too.
        if (batchCancelled())
            return;
    }
    putFiles(names, protocol, url, proxy, handler, options, localFolder, userData, clientId,
             transferType);
}
