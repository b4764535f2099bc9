#pragma once
// Changes the permissions of one remote entry: "SITE CHMOD mode name" (FTP,
// FTPS) or "chmod mode" (SFTP), sent after a names-only listing of the
// entry's folder whose data is thrown away. The mode (the job's localPath)
// is octal digits only; anything else is refused before anything is sent.

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdChmod : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdChmod(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdChmod() override;

    bool Exec() override;
    void BuildQuoteCommandSFTP() override;
    void BuildQuoteCommand() override;

    // One to four octal digits.
    static bool IsOctalMode(const wxString& mode);
};
