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
// rename is tried first (many servers replace a file in one step); when the
// server refuses it, the target is renamed aside (".#tw#<name>.<random>"
// beside it), the rename is made, and only then is the target removed. A
// rename that still fails puts the target back; a target that cannot be
// removed (a folder) undoes the rename and puts it back too. Each step is a
// request of its own, so that the job knows which one failed.

#include "ftpWorkerCmdBase.h"

#include <vector>

class ftpWorkerCmdRename : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdRename(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdRename() override;

    bool Exec() override;
    void BuildQuoteCommandSFTP() override;
    void BuildQuoteCommand() override;

private:
    // The raw commands that rename from to to on this job's protocol.
    std::vector<wxString> RenameCommands(const wxString& from, const wxString& to) const;
    // One request on the job's folder carrying the raw commands; its
    // result, the server's replies in m_replies.
    CURLcode RunCommands(const std::vector<wxString>& commands);
    // The replacing rename by way of a target set aside; m_result is 0
    // when it succeeded.
    void ReplaceAside();
    // Runs the steps that undo what was done; the job's text says why the
    // rename failed, or, when the target could not be put back, where it is.
    void PutBack(const wxString& reason, const std::vector<std::vector<wxString>>& steps);

    // The present name, the new one and the name the target steps aside
    // to, as the raw commands name them.
    wxString m_from;
    wxString m_to;
    wxString m_aside;
};
