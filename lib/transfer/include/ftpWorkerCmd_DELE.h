#pragma once
// Deletes one remote file: "DELE name" (FTP, FTPS) or "rm" (SFTP), sent
// after a header-only request on the file's folder. A name of blanks only
// sends nothing, counts as done and is emptied; any other name is sent and
// kept as the job gives it, blanks at its ends included. A refused delete
// leaves the server's first error reply as the job's text.

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdDele : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdDele(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdDele() override;

    bool Exec() override;
    void BuildQuoteCommandSFTP() override;
    void BuildQuoteCommand() override;
};
