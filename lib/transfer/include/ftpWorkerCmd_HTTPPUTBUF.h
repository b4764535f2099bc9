#pragma once
// Uploads the job's text with HTTP PUT to an HTTP or HTTPS address. The size
// is not announced (the body goes chunked); the server's reply body replaces
// the job's text after a successful upload. A remote name with a "." or ".."
// segment is refused without a request.

#include "ftpWorkerCmdBaseHttp.h"

class ftpWorkerCmdHttpPutBuf : public ftpWorkerCmdBaseHttp {
public:
    explicit ftpWorkerCmdHttpPutBuf(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdHttpPutBuf() override;

    bool Exec() override;
    // Upload speed and size into the job, then the HTTP feedback.
    bool GetFeedback() override;

protected:
    UploadBuffer m_buffer;
};
