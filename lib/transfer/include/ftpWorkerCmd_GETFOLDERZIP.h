#pragma once
// Downloads a remote folder tree into the job's StreamObject: every listed
// folder is announced to it (AddFolder, its full address) before any of its
// files is queued, and one stream download (TaskGetZipStream) per file is
// queued with the engine, each handing its bytes to the same receiver. The
// job itself sends no request of its own; bytesTotal and bytesDone count
// items. A job without a receiver fails at once.

#include "FolderDownloadWalk.h"

class ftpWorkerCmdGetFolderZip : public FolderDownloadWalk {
public:
    explicit ftpWorkerCmdGetFolderZip(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdGetFolderZip() override;

    bool Exec() override;
    // The walk of remoteFolder (an address without the final "/"); false
    // when it stopped (the job failed or was cancelled).
    bool GetContent(const wxString& remoteFolder);
};
