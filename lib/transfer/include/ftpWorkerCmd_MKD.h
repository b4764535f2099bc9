#pragma once
// Makes one remote folder: "MKD name" (FTP, FTPS) or "mkdir" (SFTP), sent
// after a listing of the parent folder, once a test found no folder of that
// name (an existing folder counts as made: the job completes with
// conflictStatus 3 and says so in its text).
//
// A refused MKD (550) counts as made only when the existence test then
// finds the folder: servers answer every failure with the same 550 text
// (vsftpd's "Create directory operation failed."), so the words of the
// answer prove nothing.

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdMkd : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdMkd(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdMkd() override;

    bool Exec() override;
    void BuildQuoteCommandSFTP() override;
    void BuildQuoteCommand() override;

    // Whether the folder exists. FTP: "CWD name" on a duplicate of the
    // session's handle (its own connection), after the parent folder.
    bool TestFolderExists();
    // SFTP: the folder itself can be listed.
    bool TestFolderExistsSFTP();

private:
    bool (ftpWorkerCmdMkd::*m_folderTest)() = nullptr;
};
