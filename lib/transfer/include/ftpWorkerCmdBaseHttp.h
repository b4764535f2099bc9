#pragma once
// Base of the HTTP commands: response headers collected by name, a response
// body written either as a downloaded attachment to the job's local file or
// into the job's memory buffer, and the log dump of the headers.
//
// Only a final status of 2xx is a success. Any other (400 or more, a
// redirect that was not followed, 1xx, 304) ends the job failed with result
// 22, followed by the server's reply body; 400 or more with the table text of
// code 22, the others with a text that names the status.
//
// An attachment is written to a temporary file beside the local file and
// replaces it only once the request succeeded; the local file must be a
// regular file or not exist yet. An attachment without a byte of body is an
// empty file. It is bounded as a file download is (DownloadBound: the job's
// listedSize, the caller's limit, the free disk), and the request's time by
// the most bytes it may bring at the slowest pace allowed; with the job's
// localRoot it lands inside that folder or nowhere (Replacement).

#include "DownloadBound.h"
#include "TransferLocalFiles.h"
#include "ftpWorkerCmdBase.h"

#include <map>
#include <string>

class ftpWorkerCmdBaseHttp : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdBaseHttp(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdBaseHttp() override;

    bool GetFeedback() override;

    // Header callback: stores one "Name: value" line in the header map. A
    // status line starts a response: the headers of an interim one (100, a
    // redirect that is followed) are forgotten.
    static size_t WriteHttpHeaderCallback(char* line, size_t size, size_t count, void* headers);
    // Write callback: an attachment goes to the job's local path (through a
    // temporary file), any other body into the job's memory buffer.
    static size_t AttachmentWrite(char* data, size_t size, size_t count, void* command);
    // The temporary file of the attachment, opened when it is not yet; false
    // (the reason in m_attachmentProblem) when the local file cannot take it.
    bool OpenAttachment();
    // Ends the attachment's temporary file: with keep it replaces the job's
    // local file, otherwise it is removed. False when there was none or it
    // could not replace the local file (which is then as it was).
    bool FinishAttachment(bool keep);
    bool HasAttachmentFile() const { return m_attachment.IsOpen(); }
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
    // After a request libcurl completed: a status other than 2xx becomes
    // result 22. False when that happened.
    bool CheckHttpStatus();
    // The authentication kind the command was given, after the base Exec.
    void ApplyAuthType();
    // The response body goes into a fresh memory of the job.
    void CollectResponseBody();

    long m_httpStatus = 0;
    transferfiles::Replacement m_attachment;
    DownloadBound m_attachmentBound;
    // The local file the attachment was meant for is not a regular file, or
    // no temporary file could be made beside it.
    transferfiles::Problem m_attachmentProblem = transferfiles::Problem::None;
};
