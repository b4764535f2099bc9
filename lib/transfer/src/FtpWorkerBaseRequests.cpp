// The request operations of the client request layer: each makes one job
// record, fills it from its arguments and hands it to submit.

#include "FtpWorkerBase.h"
#include "PostParameters.h"

#include <sys/stat.h>

namespace {

// Folder form: the address names a folder (it gets its "/"), the file or
// folder inside it goes to remoteName.
void folderForm(ftpWorkerMsg* job, const wxString& url)
{
    // Goes through the setter, which adds the closing "/". A remoteName set beside it is then read
    // relative to this folder.
    job->setRemoteUrl(url);
}

// Full form: the address names the file itself.
void fullForm(ftpWorkerMsg* job, const wxString& url)
{
    // Assigned directly, past setRemoteUrl: a "/" added to the address of a file would make it
    // name a folder.
    job->remoteUrl = url;
}

// Picks the address form for putFile and putBuffer. With remoteName "a.txt" and url "dir", the job
// gets the folder "dir/" and the name "a.txt"; with an empty remoteName the url has to name the
// file itself, as in "dir/a.txt", and the job's remoteName is left alone.
void addressAsPutFile(ftpWorkerMsg* job, const wxString& url, const wxString& remoteName)
{
    if (remoteName.empty()) {
        fullForm(job, url);
    } else {
        folderForm(job, url);
        job->remoteName = remoteName;
    }
}

// Shared by putFile and putBuffer, so that both treat an existing target alike: HTTP uploads go
// without the check, every other protocol gets ConfirmCheck.
ConfirmType uploadConfirm(EFtpWorkerProtocols protocol)
{
    return protocol == ProtocolHttp ? ConfirmNone : ConfirmCheck;
}

// Takes the size from the file system when the job is made, not when it runs. A file that can't be
// examined yields 0, the same as an empty one, so 0 is no proof that the file exists.
wxULongLong localFileSize(const wxString& localPath)
{
    struct stat info {};
    if (stat(ftpWorkerMsg::LocalPathToBytes(localPath).c_str(), &info) != 0)
        return 0;
    return wxULongLong(static_cast<wxULongLong_t>(info.st_size));
}

// The address for a trace line from the "@" that ends its user information
// on (empty when it has none): what comes before that "@" is the login.
// The last "@" before the path counts, since a password may hold one too.
wxString afterLogin(const wxString& url)
{
    const size_t scheme = url.find("://");
    // Without a scheme the host part starts at 0; otherwise the 3 characters of "://" are skipped,
    // so that their slashes aren't taken for the start of the path.
    const size_t hostStart = scheme == wxString::npos ? 0 : scheme + 3;
    size_t pathStart = url.find('/', hostStart);
    if (pathStart == wxString::npos)
        pathStart = url.length();
    // Searches backwards from just before the path, so an "@" in a file name doesn't count. For
    // "u:p@q@host/dir" the path starts at 10, the search from 9 finds the "@" at 5, and the result
    // is "@host/dir". A path at 0 needs its own case: 0 - 1 would wrap round to the largest size_t
    // and search the whole string, path included.
    const size_t at = url.rfind('@', pathStart == 0 ? 0 : pathStart - 1);
    // An "@" in front of hostStart belongs to the scheme part and ends no login.
    if (at == wxString::npos || at < hostStart)
        return wxString();
    return url.Mid(at);
}

} // namespace

// Queues the upload of one local file and returns what submit gives back. A file that can't be
// read isn't noticed here: the job is still submitted, with a fileSize of 0.
size_t FtpWorkerBase::putFile(const wxString& localPath, EFtpWorkerProtocols protocol,
                              const wxString& url, const wxString& remoteName,
                              const wxString& proxy, wxEvtHandler* handler, FtpOptionFlags options,
                              void* userData, size_t clientId, ETransferType transferType)
{
    ftpWorkerMsg* job = newJob(handler, options);
    job->localPath = localPath;
    // Must see the caller's remoteName as it came, since an empty one selects the full address
    // form.
    addressAsPutFile(job, url, remoteName);
    job->protocol = protocol;
    job->proxy = proxy;
    job->userData = userData;
    job->clientId = clientId;
    job->transferType = transferType;
    job->fileSize = localFileSize(localPath);
    job->task = TaskPutFile;
    job->confirm = uploadConfirm(protocol);
    // The TraceWith value has to agree with the placeholders of the text: Server goes with a job
    // number and a server id, Number with the job number alone, Text with the number and a string.
    return submit(job, -1, "Adding job %zu for server %d to perform a PUT FILE", TraceWith::Server);
}

// Like putFile, but the content travels in the record's text field. There is no local file to
// measure, so fileSize stays as newJob left it.
size_t FtpWorkerBase::putBuffer(const wxString& text, EFtpWorkerProtocols protocol,
                                const wxString& url, const wxString& remoteName,
                                const wxString& proxy, wxEvtHandler* handler,
                                FtpOptionFlags options, void* userData, size_t clientId,
                                ETransferType transferType)
{
    ftpWorkerMsg* job = newJob(handler, options);
    job->text = text;
    addressAsPutFile(job, url, remoteName);
    job->protocol = protocol;
    job->proxy = proxy;
    job->userData = userData;
    job->clientId = clientId;
    job->transferType = transferType;
    job->task = TaskPutBuffer;
    job->confirm = uploadConfirm(protocol);
    {
        // Given before commonTasks, so the current server is not used up.
        EngineLocker lock(engineMutex);
        // Read under the engine's lock; the enclosing block releases this lock before submit is
        // called. The server travels in the record, while submit still gets -1.
        job->serverId = currentServerId;
    }
    return submit(job, -1, "Adding job %zu for server %d to perform a PUT BUFFER",
                  TraceWith::Server);
}

// The one operation here that lets its caller choose the server: serverId goes to submit, where
// the others pass -1. The job number isn't returned.
void FtpWorkerBase::putFolder(const wxString& localPath, EFtpWorkerProtocols protocol,
                              const wxString& url, const wxString& remoteName,
                              const wxString& proxy, wxEvtHandler* handler, FtpOptionFlags options,
                              size_t clientId, ETransferType transferType, int serverId)
{
    ftpWorkerMsg* job = newJob(handler, options);
    job->localPath = localPath;
    // Always the folder form, even when remoteName is empty, unlike the file uploads.
    folderForm(job, url);
    job->remoteName = remoteName;
    job->protocol = protocol;
    job->proxy = proxy;
    job->clientId = clientId;
    job->transferType = transferType;
    job->task = TaskPutFolder;
    job->confirm = ConfirmNone;
    submit(job, serverId, "Adding job %zu for server %d to perform a PUT FOLDER",
           TraceWith::Server);
}

// Splits the address of the new folder into its parent, which becomes remoteUrl, and its last
// part, which becomes remoteName. For "a/b/c/" the closing "/" goes, the cut is at 3, the parent
// is "a/b" and the name "c".
void FtpWorkerBase::putNewDir(const wxString& url, EFtpWorkerProtocols protocol,
                              const wxString& proxy, wxEvtHandler* handler, FtpOptionFlags options,
                              void* userData, size_t clientId, ETransferType transferType)
{
    ftpWorkerMsg* job = newJob(handler, options);
    wxString folder = url;
    if (folder.EndsWith("/"))
        folder.RemoveLast();
    const size_t cut = folder.rfind('/');
    if (cut == wxString::npos) {
        // A bare name has no parent in it, so the folder address is built from an empty string and
        // the whole text is the name.
        folderForm(job, wxString());
        job->remoteName = folder;
    } else {
        folderForm(job, folder.Left(cut));
        job->remoteName = folder.Mid(cut + 1);
    }
    job->protocol = protocol;
    job->proxy = proxy;
    job->userData = userData;
    job->clientId = clientId;
    job->transferType = transferType;
    job->task = TaskMakeFolder;
    // Only the part from the login's "@" on goes into the trace, so that user name and password
    // stay out of it. For an address without a login the text is empty.
    submit(job, -1, "Adding job %zu to perform a PUT NEW DIR: %s", TraceWith::Text,
           afterLogin(url));
}

// Downloads to a file, or into memory when localPath is empty. The size and time are the caller's
// and are stored unchecked.
size_t FtpWorkerBase::getFile(const wxString& url, EFtpWorkerProtocols protocol,
                              const wxString& localPath, const wxString& proxy,
                              wxEvtHandler* handler, FtpOptionFlags options, void* userData,
                              ConfirmType confirm, size_t clientId, const wxULongLong size,
                              const wxDateTime& time, ETransferType transferType)
{
    // The download and file info requests fall back to m_owner when no handler is given; the other
    // operations pass the handler on as it is.
    ftpWorkerMsg* job = newJob(handler ? handler : m_owner, options);
    fullForm(job, url);
    // Removes white space at the end of the job's own copy; the caller's url is unchanged.
    job->remoteUrl.Trim(true);
    job->localPath = localPath;
    job->protocol = protocol;
    job->proxy = proxy;
    job->clientId = clientId;
    job->userData = userData;
    job->fileSize = size;
    job->fileTime = time;
    job->transferType = transferType;
    if (localPath.empty()) {
        // Without a local file there is nothing to overwrite, so the caller's confirm isn't stored
        // in the job.
        job->task = TaskGetBuffer;
        job->confirm = ConfirmNone;
    } else {
        job->task = TaskGetFile;
        job->confirm = confirm;
    }
    // For other confirm values resumePos keeps what newJob gave it.
    if (confirm == ConfirmResume)
        job->resumePos = -1;
    return submit(job, -1, "Adding job %zu for server %d to perform a GET FILE", TraceWith::Server);
}

void FtpWorkerBase::getStream(const wxString& url, EFtpWorkerProtocols protocol,
                              const wxString& proxy, StreamObject* stream, wxEvtHandler* handler,
                              FtpOptionFlags options, size_t clientId, void* userData,
                              const wxULongLong size, const wxDateTime& time,
                              ETransferType transferType)
{
    ftpWorkerMsg* job = newJob(handler ? handler : m_owner, options);
    fullForm(job, url);
    job->protocol = protocol;
    job->proxy = proxy;
    // The record keeps the pointer, not a copy, so the stream must stay alive for as long as the
    // job uses it.
    job->stream = stream;
    job->clientId = clientId;
    job->userData = userData;
    job->fileSize = size;
    job->fileTime = time;
    job->transferType = transferType;
    job->task = TaskGetStream;
    job->confirm = ConfirmNone;
    submit(job, -1, "Adding job %zu for server %d to perform a GET STREAM", TraceWith::Server);
}

// Follows getStream with its own task, but takes neither userData nor a file time; those fields
// stay as newJob left them.
void FtpWorkerBase::getZipStream(const wxString& url, EFtpWorkerProtocols protocol,
                                 const wxString& proxy, StreamObject* stream, wxEvtHandler* handler,
                                 FtpOptionFlags options, size_t clientId, const wxULongLong size,
                                 ETransferType transferType)
{
    ftpWorkerMsg* job = newJob(handler ? handler : m_owner, options);
    fullForm(job, url);
    job->protocol = protocol;
    job->proxy = proxy;
    job->stream = stream;
    job->clientId = clientId;
    job->fileSize = size;
    job->transferType = transferType;
    job->task = TaskGetZipStream;
    job->confirm = ConfirmNone;
    submit(job, -1, "Adding job %zu for server %d to perform a GET ZIP STREAM", TraceWith::Server);
}

// Only asks about the file, so no local path, size or transfer type is set, and confirm stays as
// newJob made it.
size_t FtpWorkerBase::getFileInfo(const wxString& url, EFtpWorkerProtocols protocol,
                                  const wxString& proxy, wxEvtHandler* handler,
                                  FtpOptionFlags options, void* userData)
{
    ftpWorkerMsg* job = newJob(handler ? handler : m_owner, options);
    fullForm(job, url);
    job->protocol = protocol;
    job->proxy = proxy;
    job->userData = userData;
    job->task = TaskFileInfo;
    return submit(job, -1, "Adding job %zu for server %d to perform a GET FILE INFO",
                  TraceWith::Server);
}

size_t FtpWorkerBase::getDirListing(const wxString& url, EFtpWorkerProtocols protocol,
                                    wxEvtHandler* handler, const wxString& proxy,
                                    FtpOptionFlags options, const wxString& localFolder,
                                    size_t clientId, void* userData, ETransferType transferType,
                                    long subClientId)
{
    ftpWorkerMsg* job = newJob(handler, options);
    folderForm(job, url);
    // An empty localFolder leaves localPath as newJob set it.
    if (!localFolder.empty())
        job->localPath = localFolder;
    job->protocol = protocol;
    job->proxy = proxy;
    job->clientId = clientId;
    job->userData = userData;
    job->transferType = transferType;
    // EraseClientJobs can select jobs by this value alone, ignoring clientId; there -1 means that
    // no sub client was given.
    job->subClientId = subClientId;
    job->task = TaskList;
    job->confirm = ConfirmNone;
    return submit(job, -1, "Adding job %zu for server %d to get a DIRECTORY LISTING",
                  TraceWith::Server);
}

// Both names are relative to the folder in url. The record has no field of its own for the old
// name, so it travels in localPath.
void FtpWorkerBase::rename(const wxString& url, EFtpWorkerProtocols protocol,
                           const wxString& currentName, const wxString& newName,
                           const wxString& proxy, wxEvtHandler* handler, FtpOptionFlags options,
                           void* userData)
{
    // The refresh flag is added whatever the caller passed, as in the delete and chmod operations,
    // because the job changes what a listing of the folder shows.
    ftpWorkerMsg* job = newJob(handler, options | FtpOptRefreshListing);
    folderForm(job, url);
    // remoteName is the new name, not the current one; swapping the two fields would reverse the
    // rename.
    job->remoteName = newName;
    job->localPath = currentName;
    job->protocol = protocol;
    job->proxy = proxy;
    job->userData = userData;
    job->task = TaskRename;
    // Fixed here rather than left to the caller, since the new name may already be taken.
    job->confirm = ConfirmCheck;
    submit(job, -1, "Adding job %zu to perform a RENAME", TraceWith::Number);
}

// The url is the folder and name the file inside it. The job runs with ConfirmNone, so a caller
// who wants to ask the user has to do so first.
void FtpWorkerBase::delFile(const wxString& url, EFtpWorkerProtocols protocol, const wxString& name,
                            const wxString& proxy, wxEvtHandler* handler, FtpOptionFlags options,
                            void* userData)
{
    ftpWorkerMsg* job = newJob(handler, options | FtpOptRefreshListing);
    folderForm(job, url);
    job->remoteName = name;
    job->protocol = protocol;
    job->proxy = proxy;
    job->userData = userData;
    job->task = TaskDeleteFile;
    job->confirm = ConfirmNone;
    submit(job, -1, "Adding job %zu for server %d to perform a DELETE FILE", TraceWith::Server);
}

// Differs from delFile in its task and in fixing the server before submit. It also runs with
// ConfirmNone, for the folder and all it holds.
void FtpWorkerBase::delFolderWithContent(const wxString& url, EFtpWorkerProtocols protocol,
                                         const wxString& name, const wxString& proxy,
                                         wxEvtHandler* handler, FtpOptionFlags options,
                                         void* userData)
{
    ftpWorkerMsg* job = newJob(handler, options | FtpOptRefreshListing);
    folderForm(job, url);
    job->remoteName = name;
    job->protocol = protocol;
    job->proxy = proxy;
    job->userData = userData;
    job->task = TaskRemoveFolderContent;
    job->confirm = ConfirmNone;
    {
        // Given before commonTasks, so the current server is not used up.
        EngineLocker lock(engineMutex);
        // Read under the lock, as in putBuffer, and stored in the record because submit gets -1.
        job->serverId = currentServerId;
    }
    submit(job, -1, "Adding job %zu for server %d to perform a DEL FOLDER WITH CONTENT",
           TraceWith::Server);
}

size_t FtpWorkerBase::chmod(const wxString& url, EFtpWorkerProtocols protocol, const wxString& name,
                            const wxString& mode, const wxString& proxy, wxEvtHandler* handler,
                            FtpOptionFlags options, void* userData)
{
    ftpWorkerMsg* job = newJob(handler, options | FtpOptRefreshListing);
    folderForm(job, url);
    job->remoteName = name;
    // The mode text travels in localPath; for this task the field is no path.
    job->localPath = mode;
    job->protocol = protocol;
    job->proxy = proxy;
    job->userData = userData;
    job->task = TaskChmod;
    job->confirm = ConfirmNone;
    return submit(job, -1, "Adding job %zu for server %d to do a CHMOD", TraceWith::Server);
}

// Takes neither proxy nor options: the protocol is always HTTP and the option flags are just
// FtpOptPassive.
size_t FtpWorkerBase::postRequest(const wxString& url, const CPostParametersList& fields,
                                  wxEvtHandler* handler, const wxString& switches,
                                  const wxString& localPath, void* userData)
{
    ftpWorkerMsg* job = newJob(handler, FtpOptPassive);
    job->protocol = ProtocolHttp;
    folderForm(job, url);
    job->switches = switches;
    job->localPath = localPath;
    job->userData = userData;
    // A heap copy of the list, so the caller's fields may change or go as soon as this returns,
    // even if the job is still waiting.
    job->postParameters = new CPostParametersList(fields);
    job->task = TaskPost;
    job->confirm = ConfirmNone;
    return submit(job, -1, "Adding job %zu to perform a POST REQUEST", TraceWith::Number);
}

size_t FtpWorkerBase::getRequest(const wxString& url, wxEvtHandler* handler,
                                 const wxString& switches, void* userData)
{
    ftpWorkerMsg* job = newJob(handler, FtpOptPassive);
    job->protocol = ProtocolHttp;
    // The full form keeps the address as given; a "/" added behind a query would change the
    // request.
    fullForm(job, url);
    job->switches = switches;
    job->userData = userData;
    job->task = TaskHttpGet;
    job->confirm = ConfirmNone;
    return submit(job, -1, "Adding job %zu to perform a HTTP GET request", TraceWith::Number);
}
