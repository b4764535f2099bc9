#pragma once
// Uploads the job's local file with HTTP PUT to an HTTP or HTTPS address.
// No existence check, no temporary name, no resume; the server's reply body
// becomes the job's text after a successful upload.
//
// The file must be a regular file. The request announces the size the file
// has when it is opened and carries exactly that many bytes; a file that
// changed meanwhile fails the job (the server may hold a mix). A remote name
// with a "." or ".." segment is refused without a request.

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
