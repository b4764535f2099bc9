// The batch operations of the client request layer: a remote folder's
// download (its local folder, then its listing), the downloads of listed
// entries and the uploads of local files, each batch under one client id
// and one server.

#include "FolderHelper.h"
#include "FtpWorkerBase.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBase.h"

#include <wx/defs.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <sys/stat.h>

namespace {

const char* const kCaption = "Tarnwick Portwell";

// One folder or file name, taken from a server's listing or address: joined
// to a local folder it must name something inside that folder.
bool safeSegment(const wxString& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const wxUniChar c : name)
        if (c == '/' || c == '\\' || c == wxUniChar(0))
            return false;
    return true;
}

// A relative path of such names (a link's target once its leading "./"
// and "../" are taken off).
bool safeRelativePath(const wxString& path)
{
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const wxString part =
            path.Mid(start, slash == wxString::npos ? wxString::npos : slash - start);
        if (!safeSegment(part))
            return false;
        if (slash == wxString::npos)
            return true;
        start = slash + 1;
    }
}

bool isLocalFolder(const wxString& path)
{
    struct stat info {};
    return stat(ftpWorkerMsg::LocalPathToBytes(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A relative path that passed the checks above, joined to a local folder:
// the part of it that already exists must not lead out of the folder
// through a symbolic link either. A folder that is not there yet holds
// nothing that could.
bool staysInside(const wxString& folder, const wxString& relative)
{
    if (!isLocalFolder(folder))
        return true;
    wxString path;
    wxString problem;
    return FolderHelper::LocalPathInside(folder, relative, path, problem);
}

} // namespace

void FtpWorkerBase::getFolder(const wxString& url, EFtpWorkerProtocols protocol,
                              const wxString& localParent, const wxString& proxy,
                              wxEvtHandler* handler, FtpOptionFlags options, void* userData,
                              size_t clientId, ETransferType transferType)
{
    TW_TRACE(TS_MESSAGE, "Start loop to get a folder");
    // The folder the address names, as the server has it: its escapes
    // decoded, as libcurl decodes them.
    const wxString name = ftpWorkerCmdBase::UrlDecodePath(url.AfterLast('/'));
    if (!safeSegment(name) || !staysInside(localParent, name)) {
        showMessage(wxString::Format(_("The remote folder \"%s\" cannot be downloaded: its name "
                                       "would lead out of the folder %s."),
                                     name, localParent),
                    wxGetTranslation(kCaption), wxOK | wxICON_ERROR | wxCENTRE);
        return;
    }
    wxFileName folder = wxFileName::DirName(localParent);
    folder.AppendDir(name);
    const wxString path = folder.GetPath();
    if (!isLocalFolder(path)) {
        if (mkdir(ftpWorkerMsg::LocalPathToBytes(path).c_str(), 0777) == 0) {
            if (handler) {
                wxThreadEvent refresh(twEVT_REFRESH, 0);
                handler->ProcessEvent(refresh);
            }
        } else {
            showMessage(_("Cannot create local folder:\n\n") + path, wxGetTranslation(kCaption),
                        wxOK | wxICON_ERROR | wxCENTRE);
        }
    }
    getDirListing(url, protocol, handler, proxy, options, path, clientId, userData, transferType,
                  0);
}

size_t FtpWorkerBase::beginGetFiles()
{
    TW_TRACE(TS_MESSAGE, "Start loop to get files");
    const size_t clientId = ++lastClientId;
    EngineLocker lock(engineMutex);
    EnterLoop(-1);
    keepCurrentServer = true;
    return clientId;
}

bool FtpWorkerBase::endGetFiles()
{
    EngineLocker lock(engineMutex);
    keepCurrentServer = false;
    return LeaveLoop();
}

bool FtpWorkerBase::getEntry(const wxString& name, bool isDir, bool isLink, bool linkOk, int ups,
                             const wxString& target, EFtpWorkerProtocols protocol,
                             const wxString& remoteFolder, const wxString& localFolder,
                             const wxString& proxy, wxEvtHandler* handler, FtpOptionFlags options,
                             void* userData, size_t clientId, const wxULongLong& size,
                             const wxDateTime& time, ETransferType transferType)
{
    auto refuse = [&](const wxString& what) {
        showMessage(wxString::Format(_("\"%s\" cannot be downloaded: it would be written outside "
                                       "the folder %s."),
                                     what, localFolder),
                    wxGetTranslation(kCaption), wxOK | wxICON_ERROR | wxCENTRE);
        return false;
    };
    if (isDir) {
        if ((options & FtpOptWithFolders) == 0)
            return true;
        if (!safeSegment(name))
            return refuse(name);
        // getFolder appends the folder's name to the parent it is given: the
        // parent is localFolder itself, or the folder would land in a
        // folder of its own name that does not exist yet.
        getFolder(remoteFolder + ftpWorkerCmdBase::UrlEncodeSegment(name), protocol, localFolder,
                  proxy, handler, options, nullptr, clientId, transferType);
        return true;
    }
    if (isLink) {
        if (!linkOk)
            return true; // an absolute target: nothing to fetch beside the folder
        if (!safeRelativePath(target) || !staysInside(localFolder, target))
            return refuse(target);
        wxString remote = remoteFolder;
        for (int up = 0; up < ups; ++up) {
            if (remote.EndsWith("/"))
                remote.RemoveLast();
            const size_t cut = remote.rfind('/');
            remote = cut == wxString::npos ? wxString() : remote.Left(cut);
        }
        remote += "/" + ftpWorkerCmdBase::UrlEncodeSegment(target);
        getFile(remote, protocol, localFolder + target, proxy, handler, options, userData,
                ConfirmCheck, clientId, size, time, transferType);
        return true;
    }
    if (!safeSegment(name) || !staysInside(localFolder, name))
        return refuse(name);
    // A listed name is one segment of the address, byte for byte.
    getFile(remoteFolder + ftpWorkerCmdBase::UrlEncodeSegment(name), protocol, localFolder + name,
            proxy, handler, options, userData, ConfirmCheck, clientId, size, time, transferType);
    return true;
}

void FtpWorkerBase::traceListPut()
{
    EngineLocker lock(engineMutex);
    TW_TRACE(TS_MESSAGE,
             wxString::Format("Start loop to PUT FILES, current server is: %d", currentServerId));
}

void FtpWorkerBase::putFiles(const wxArrayString& names, EFtpWorkerProtocols protocol,
                             const wxString& url, const wxString& proxy, wxEvtHandler* handler,
                             FtpOptionFlags options, const wxString& localFolder, void* userData,
                             size_t clientId, ETransferType transferType)
{
    {
        EngineLocker lock(engineMutex);
        keepCurrentServer = true;
        traceListPut();
    }
    if (clientId == 0)
        clientId = ++lastClientId;
    {
        EngineLocker lock(engineMutex);
        EnterLoop(-1);
        keepCurrentServer = true;
    }
    for (const wxString& name : names) {
        const wxString path = localFolder + name;
        if (isLocalFolder(path)) {
            int serverId;
            {
                EngineLocker lock(engineMutex);
                serverId = currentServerId;
            }
            putFolder(path, protocol, url, name.AfterLast('/'), proxy, handler, options, clientId,
                      transferType, serverId);
        } else {
            const wxFileName file(path);
            putFile(file.GetFullPath(), protocol, url, file.GetFullName(), proxy, handler, options,
                    userData, clientId, transferType);
        }
        if (batchCancelled())
            break;
    }
    {
        EngineLocker lock(engineMutex);
        keepCurrentServer = false;
    }
    LeaveLoop();
}
