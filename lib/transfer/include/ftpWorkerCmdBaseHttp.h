#pragma once
// Base of the HTTP commands: response headers collected by name, a response
// body written either as a downloaded attachment to the job's local file or
// into the job's memory buffer, and the log dump of the headers.
//
// A response with a status of 400 or more ends the job failed with the text
// of libcurl's code 22, followed by the server's reply body.

#include "ftpWorkerCmdBase.h"

#include <map>
#include <string>

class ftpWorkerCmdBaseHttp : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdBaseHttp(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdBaseHttp() override;

    bool GetFeedback() override;

    // Header callback: stores one "Name: value" line in the header map.
    static size_t WriteHttpHeaderCallback(char* line, size_t size, size_t count, void* headers);
    // Write callback: an attachment goes to the job's local path, any other
    // body into the job's memory buffer.
    static size_t AttachmentWrite(char* data, size_t size, size_t count, void* command);
    // Logs the collected headers; cookies and authorisation values masked.
    void HttpHeaderLogDump();

    // The value of the header, its name compared without regard to letter
    // case (HTTP/2 sends names in lower case); null when absent.
    const std::string* FindHeader(const char* name) const;
    // Whether the response names itself an attachment ("Content-Disposition"
    // beginning with "attachment").
    bool IsAttachment() const;

    std::map<std::string, std::string> m_headers;
    EHttpAuthType m_authType = HttpAuthAny;

protected:
    // After a request libcurl completed: a status of 400 or more becomes
    // result 22. False when that happened.
    bool CheckHttpStatus();
    // The authentication kind the command was given, after the base Exec.
    void ApplyAuthType();
    // The response body goes into a fresh memory of the job.
    void CollectResponseBody();

    long m_httpStatus = 0;
};
