#include "TransferRemoteCheck.h"

#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmd_INFO.h"

#include <memory>

namespace remotecheck {

int checkTarget(FtpCurlInfo* session, ftpWorkerMsg* job)
{
    ftpWorkerCmdInfo info(session);
    if (!info.Init(job, nullptr, nullptr, std::string()))
        return 1;
    return info.GetInfo(true, nullptr, nullptr);
}

void renameTargetOf(const ftpWorkerMsg& job, wxString& folderUrl, wxString& name)
{
    const wxString& newName = job.remoteName;
    const size_t slash = newName.rfind('/');
    if (slash == wxString::npos) {
        // A plain name stays in the job's folder (RNTO is relative to it).
        folderUrl = job.remoteUrl;
        name = newName;
        return;
    }
    // A path: from the server's root, or from the SFTP home folder ("~"),
    // as the rename itself takes it.
    const wxString& url = job.remoteUrl;
    const size_t scheme = url.find("://");
    const size_t rootSlash = url.find('/', scheme == wxString::npos ? 0 : scheme + 3);
    const wxString root = rootSlash == wxString::npos ? url + "/" : url.Left(rootSlash + 1);
    const wxString folder = newName.Left(slash);
    if (folder.StartsWith("/") || folder.StartsWith("~"))
        folderUrl = root + folder;
    else
        folderUrl = root + "/" + folder;
    if (!folderUrl.EndsWith("/"))
        folderUrl += "/";
    name = newName.Mid(slash + 1);
}

int checkRenameTarget(FtpCurlInfo* session, ftpWorkerMsg* job)
{
    // The copy announces nothing: no event or callback may carry it once
    // it is gone.
    auto copy = std::make_unique<ftpWorkerMsg>(job);
    copy->Silence();
    renameTargetOf(*job, copy->remoteUrl, copy->remoteName);
    ftpWorkerCmdBase command(session);
    int status = 1;
    if (command.Init(copy.get(), nullptr, nullptr, std::string()))
        status = command.RemoteFileInfo(false);
    job->conflictStatus = status;
    job->resultCode = copy->resultCode;
    return status;
}

} // namespace remotecheck
