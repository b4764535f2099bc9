/*
 * Uploads a local file over HTTP and reports success only if the transfer, the source file and the
 * server's status all agree. Exec prepares the handle, ties the open source file to it, runs the
 * request and then judges the outcome in a fixed order: a changed source first, then the HTTP
 * status, then curl's own result. The reply body is collected in the job's memory and becomes the
 * job's text once the server has answered.
 */
#include "ftpWorkerCmd_HTTPPUT.h"

#include "TransferLocalFiles.h"
#include "TransferTrace.h"

#include <wx/intl.h>
#include <wx/thread.h>

#include <algorithm>

ftpWorkerCmdHttpPut::ftpWorkerCmdHttpPut(FtpCurlInfo* curlInfo) : ftpWorkerCmdBaseHttp(curlInfo) {}

ftpWorkerCmdHttpPut::~ftpWorkerCmdHttpPut() = default;

bool ftpWorkerCmdHttpPut::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    if (RefuseDotSegments())
        return false;
    CURL* h = m_curlInfo->Handle();
    SetCurlUrl(m_job->remoteUrl, m_job->remoteName);
    // For an http address this option makes curl send a PUT.
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    // HTTP has no text mode: line ends converted on the way would no longer
    // match the announced length.
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    // Curl gives up when the transfer stays below 1 byte per second for the shorter of the two
    // times.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     std::min(kStallSeconds, m_curlInfo->m_limits.lowSpeedTimeSec));
    CollectResponseBody();
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, static_cast<curl_write_callback>(nullptr));
    curl_easy_setopt(h, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
    ApplyAuthType();

    // The source is declared outside the setup call because it has to outlive PerformRequest and
    // is still questioned afterwards.
    transferfiles::UploadSource source;
    if (!UploadFromFile(source)) {
        if (source.problem() == transferfiles::Problem::NotRegular)
            m_failureText = wxString::Format(
                _("\"%s\" is not a regular file; only regular files are uploaded. [%d]"),
                m_job->localPath, static_cast<int>(m_result));
        return false;
    }

    m_job->startTime = wxDateTime::UNow();
    m_result = PerformRequest();
    EndUploadFromFile();
    // Sent were the bytes it had when the request announced its length; if
    // it changed since, the server holds a mix, not the file.
    const bool changed = (m_result == CURLE_OK || source.EndedEarly()) && source.Changed();
    source.Close();
    // This test comes before the status check: even a 201 from the server counts as a failure,
    // with CURLE_READ_ERROR, when the source changed underneath.
    if (changed) {
        m_result = CURLE_READ_ERROR;
        m_failureText =
            wxString::Format(_("\"%s\" changed while it was being uploaded; the server may hold an "
                               "incomplete copy. Upload it again. [%d]"),
                             m_job->localPath, static_cast<int>(m_result));
        m_job->text.clear();
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu: the source changed during the upload.",
                                            m_job->jobNumber));
        return false;
    }
    // Curl by default reports CURLE_OK for a 404 or 500 as well, so the status needs a check of
    // its own. The reply body is kept as text here because it can carry the server's explanation.
    if (m_result == CURLE_OK && !CheckHttpStatus()) {
        m_job->memory->GetBuffer(&m_job->text);
        TW_TRACE(TS_ERROR,
                 wxString::Format("CURL upload final result is failed with code %d.", m_result));
        HttpHeaderLogDump();
        return false;
    }
    if (m_result == CURLE_OK) {
        m_job->memory->GetBuffer(&m_job->text);
        return true;
    }
    // The transfer itself failed, so a partial reply is not shown as an answer.
    m_job->text.clear();
    TW_TRACE(TS_ERROR,
             wxString::Format("CURL upload final result is failed with code %d.", m_result));
    HttpHeaderLogDump();
    return false;
}

bool ftpWorkerCmdHttpPut::GetFeedback()
{
    ReadUploadFeedback();
    return ftpWorkerCmdBaseHttp::GetFeedback();
}
