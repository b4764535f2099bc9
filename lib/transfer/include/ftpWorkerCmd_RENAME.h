#pragma once
// Gives a remote file or folder a new name (FTP, FTPS, SFTP). The job's
// localPath is the present name, remoteName the new one; remoteUrl is the
// folder the request addresses. The raw commands travel after a names-only
// listing of that folder whose data is thrown away.
//
// FTP: "RNFR" takes the present name's last segment; a new name with a "/"
// in it is taken from the server's root. One retry with the full present
// path follows when the server's 550 answer names a path; the new name is
// the same on both tries.
// SFTP: both names are paths, "~" standing for the home folder.
//
// Replacing a target the conflict check found (conflictStatus 3): the
// target is never removed before the rename is known to succeed. The
// rename is tried first (many servers replace a file in one step); when it
// fails, the replacement goes on as ftpWorkerCmdReplace describes: what
// stands at both names is looked at, the target steps aside only when both
// are there, and every file is put back or named in the job's text.

#include "ftpWorkerCmdReplace.h"

class ftpWorkerCmdRename : public ftpWorkerCmdReplace {
public:
    explicit ftpWorkerCmdRename(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdRename() override;

    bool Exec() override;
    void BuildQuoteCommandSFTP() override;
    void BuildQuoteCommand() override;

protected:
    wxString NewFileText(const wxString& name) const override;

private:
    // The present name, the new one and the name the target steps aside
    // to, as the raw commands name them.
    wxString m_from;
    wxString m_to;
    wxString m_aside;
};
