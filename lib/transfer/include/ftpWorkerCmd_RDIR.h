#pragma once
// The listing of a remote folder (FTP, FTPS, SFTP), handed back as the
// server sent it: the command of a list job, and the nested listing the
// other commands run on their own session (GetDirListing, the information
// command). Parsing it is FolderHelper's business.
//
// The listing is a reply kept in memory: it has the engine's limit on
// replies, past which the request ends as too large.

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdRdir : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdRdir(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdRdir() override;

    bool Exec() override;

    // Appended to the listing command ("LIST -a " then this): a name inside
    // the folder, to list only that entry. Empty: the folder.
    wxString m_listPath;
    // Receives the listing; none: the job's text does.
    wxString* m_listing = nullptr;
};
