#pragma once
// Uploads the job's local file with HTTP PUT to an HTTP or HTTPS address.
// No existence check, no temporary name, no resume; the server's reply body
// becomes the job's text after a successful upload.

#include "ftpWorkerCmdBaseHttp.h"

class ftpWorkerCmdHttpPut : public ftpWorkerCmdBaseHttp {
public:
    explicit ftpWorkerCmdHttpPut(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdHttpPut() override;

    bool Exec() override;
    // Upload speed and size into the job, then the HTTP feedback.
    bool GetFeedback() override;

    // Seconds below one byte per second after which a file upload gives up.
    static constexpr long kStallSeconds = 30;
};
