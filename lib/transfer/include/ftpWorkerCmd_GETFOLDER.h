#pragma once
// Downloads a remote folder tree into a local folder: the job's localPath
// receives the content of remoteUrl + remoteName (not a folder named after
// it). The walk (FolderDownloadWalk) makes the local folders and queues one
// file download (TaskGetFile) per remote file with the engine; a header-only
// request on the job's folder ends the job. bytesTotal and bytesDone count
// items, not bytes.
//
// Every local path is built inside the job's local folder
// (FolderHelper::LocalPathInside): a name, or a symbolic link already in the
// local tree, that would lead out of it fails the job. The folders below it
// are made, and the queued downloads write their files (their localRoot), by
// opening each level from the one above without following links, so a link
// put into the local tree while the download runs is refused as well. Local
// folders made before a failure stay; file jobs queued before it stay queued.

#include "FolderDownloadWalk.h"

class ftpWorkerCmdGetFolder : public FolderDownloadWalk {
public:
    explicit ftpWorkerCmdGetFolder(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdGetFolder() override;

    bool Exec() override;
    // The walk of remoteFolder (an address without the final "/") into
    // localFolder; false when it stopped (the job failed or was cancelled).
    bool GetContent(const wxString& remoteFolder, const wxString& localFolder);

protected:
    int64_t FreeBytesForFiles() override;

private:
    // The download of a file of remoteFolder, queued with its local path
    // below the local folder.
    bool QueueFile(const wxString& remoteFolder, const wxString& relative,
                   const FtpFileInfo& entry);
    // The local folder of a level, made when missing (its parent must be
    // there).
    bool MakeLocalFolder(const wxString& relative);

    wxString m_localRoot;
};
