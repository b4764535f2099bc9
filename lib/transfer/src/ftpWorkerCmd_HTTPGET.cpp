#include "ftpWorkerCmd_HTTPGET.h"

#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/intl.h>

ftpWorkerCmdHttpGet::ftpWorkerCmdHttpGet(FtpCurlInfo* curlInfo) : ftpWorkerCmdBaseHttp(curlInfo) {}

ftpWorkerCmdHttpGet::~ftpWorkerCmdHttpGet() = default;

bool ftpWorkerCmdHttpGet::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    if (!cmdbase::isHttpScheme(m_job->remoteUrl)) {
        // Any other scheme would run as a transfer of its own, whose reply
        // codes are no HTTP status.
        m_result = CURLE_UNSUPPORTED_PROTOCOL;
        m_failureText = wxString::Format(
            _("An HTTP GET needs an http or https address; nothing was sent. [%d]"),
            static_cast<int>(m_result));
        m_noRetry = true;
        return false;
    }
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_URL, cmdbase::toUtf8(BuildUrl(m_job->remoteUrl)).c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    CollectResponseBody();
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, static_cast<curl_write_callback>(nullptr));
    curl_easy_setopt(h, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
    ApplyAuthType();
    if (HasSwitch(m_job->switches, "--ignore-content-length"))
        curl_easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    // The reply is kept in memory: a server that keeps it coming at any
    // pace must still let the worker go.
    m_overallLimitSec = m_curlInfo->m_limits.requestTimeoutSec;

    m_job->text.clear();
    m_job->startTime = wxDateTime::UNow();
    m_result = PerformRequest();
    if (m_result == CURLE_OK && !CheckHttpStatus())
        m_job->memory->GetBuffer(&m_job->text);
    if (m_result != CURLE_OK) {
        TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu.", m_result,
                                              m_job->jobNumber));
        HeaderLogDump();
        return false;
    }
    m_job->memory->GetBuffer(&m_job->text);
    return true;
}
