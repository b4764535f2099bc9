#pragma once
// Downloads one remote file (FTP, FTPS, SFTP) into memory: a buffer job
// gets the bytes as its text (or keeps them in its memory with
// FtpOptKeepBuffer); a stream job hands them to the job's StreamObject,
// with the file's remote address, once the whole file has arrived. The
// memory is bound by the engine's limit on replies kept in memory; a larger
// file fails the job.

#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdGetBuf : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdGetBuf(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdGetBuf() override;

    bool Exec() override;
    // Download speed and size into the job whatever the result, then the
    // base feedback.
    bool GetFeedback() override;
};
