#include "ftpWorkerCmd_HTTPPUT.h"

#include "TransferTrace.h"

#include <algorithm>
#include <cstdio>

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/thread.h>

namespace {

bool rewindFile(void* file)
{
    return fseek(static_cast<FILE*>(file), 0, SEEK_SET) == 0;
}

} // namespace

ftpWorkerCmdHttpPut::ftpWorkerCmdHttpPut(FtpCurlInfo* curlInfo) : ftpWorkerCmdBaseHttp(curlInfo)
{
}

ftpWorkerCmdHttpPut::~ftpWorkerCmdHttpPut() = default;

bool ftpWorkerCmdHttpPut::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    CURL* h = m_curlInfo->Handle();
    SetCurlUrl(m_job->remoteUrl, m_job->remoteName);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    // HTTP has no text mode: line ends converted on the way would no longer
    // match the announced length.
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::min(kStallSeconds, m_curlInfo->m_limits.lowSpeedTimeSec));
    CollectResponseBody();
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, static_cast<curl_write_callback>(nullptr));
    curl_easy_setopt(h, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
    ApplyAuthType();

    wxFFile file;
    if (!wxFileName::IsFileReadable(m_job->localPath) || !file.Open(m_job->localPath, "rb")) {
        TW_TRACE(TS_ERROR, wxString::Format("CURL upload failed: source file \"%s\" cannot be opened", m_job->localPath));
        // A file that is not there is a failed upload, never a completed one.
        m_result = CURLE_READ_ERROR;
        return false;
    }
    curl_easy_setopt(h, CURLOPT_READDATA, static_cast<void*>(file.fp()));
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.Length()));
    m_curlInfo->SetRewind(&rewindFile, file.fp());

    m_job->startTime = wxDateTime::UNow();
    m_result = m_curlInfo->Perform();
    m_curlInfo->SetRewind(nullptr, nullptr);
    curl_easy_setopt(h, CURLOPT_READDATA, static_cast<void*>(nullptr));
    file.Close();
    if (m_result == CURLE_OK && !CheckHttpStatus()) {
        m_job->memory->GetBuffer(&m_job->text);
        TW_TRACE(TS_ERROR, wxString::Format("CURL upload final result is failed with code %d.", m_result));
        HttpHeaderLogDump();
        return false;
    }
    if (m_result == CURLE_OK) {
        m_job->memory->GetBuffer(&m_job->text);
        return true;
    }
    m_job->text.clear();
    TW_TRACE(TS_ERROR, wxString::Format("CURL upload final result is failed with code %d.", m_result));
    HttpHeaderLogDump();
    return false;
}

bool ftpWorkerCmdHttpPut::GetFeedback()
{
    ReadUploadFeedback();
    return ftpWorkerCmdBaseHttp::GetFeedback();
}
