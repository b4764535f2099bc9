/*
 * Uploads a buffer held in memory over HTTP, with the same checks on the address and the reply
 * status as the upload from a file, but with no source file to watch for changes. Exec sets up the
 * handle, attaches m_buffer and runs the request. The reply body becomes the job's text whenever
 * curl completes the exchange, whether the status was accepted or not.
 */
#include "ftpWorkerCmd_HTTPPUTBUF.h"

#include "TransferTrace.h"

#include <wx/thread.h>

ftpWorkerCmdHttpPutBuf::ftpWorkerCmdHttpPutBuf(FtpCurlInfo* curlInfo)
    : ftpWorkerCmdBaseHttp(curlInfo)
{
}

ftpWorkerCmdHttpPutBuf::~ftpWorkerCmdHttpPutBuf() = default;

bool ftpWorkerCmdHttpPutBuf::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    if (RefuseDotSegments())
        return false;
    CURL* h = m_curlInfo->Handle();
    SetCurlUrl(m_job->remoteUrl, m_job->remoteName);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    // Text mode would turn line feeds into CR LF behind the chunk sizes: the
    // body would be corrupt and the text not arrive as it was.
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    CollectResponseBody();
    // Curl hands HEADERDATA to the callback as its last argument, so these two options belong
    // together and must be changed together.
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ftpWorkerCmdBaseHttp::WriteHttpHeaderCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &m_headers);
    ApplyAuthType();
    if (!UploadFromBuffer(m_buffer))
        return false;

    m_job->startTime = wxDateTime::UNow();
    m_result = PerformRequest();
    // A refused status keeps the reply body for the user, while a failed transfer further down
    // empties the text.
    if (m_result == CURLE_OK && !CheckHttpStatus()) {
        m_job->memory->GetBuffer(&m_job->text);
        TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu.", m_result,
                                              m_job->jobNumber));
        HttpHeaderLogDump();
        return false;
    }
    if (m_result != CURLE_OK) {
        TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu.", m_result,
                                              m_job->jobNumber));
        m_job->text.clear();
        return false;
    }
    m_job->memory->GetBuffer(&m_job->text);
    return true;
}

bool ftpWorkerCmdHttpPutBuf::GetFeedback()
{
    ReadUploadFeedback();
    return ftpWorkerCmdBaseHttp::GetFeedback();
}
