#pragma once
// Gives a remote file or folder a new name (FTP, FTPS, SFTP). The job's
// localPath is the present name, remoteName the new one; remoteUrl is the
// folder the request addresses. The raw commands travel after a names-only
// listing of that folder whose data is thrown away. A target the conflict
// check found (conflictStatus 3) is removed first.
//
// FTP: "RNFR" takes the present name's last segment; a new name with a "/"
// in it is taken from the server's root. One retry with the full present
// path follows when the server's 550 answer names a path.
// SFTP: both names are paths, "~" standing for the home folder.

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdRename : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdRename(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdRename() override;

    bool Exec() override;
    void BuildQuoteCommandSFTP() override;
    void BuildQuoteCommand() override;
};
