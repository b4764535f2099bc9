#pragma once
// Stores the job's text as a file on an FTP, FTPS or SFTP server. The text
// always travels in ASCII mode; no existence check, no temporary name, no
// resume: an existing file of that name is overwritten.

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdPutBuf : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdPutBuf(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdPutBuf() override;

    bool Exec() override;
    // Upload speed and size into the job, then the base feedback.
    bool GetFeedback() override;

protected:
    UploadBuffer m_buffer;
};
