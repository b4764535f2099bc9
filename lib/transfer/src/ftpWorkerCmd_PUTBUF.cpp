#include "ftpWorkerCmd_PUTBUF.h"

#include "TraceSystem.h"

#include <wx/thread.h>

#define TW_TRACE(level, message)                                                                    \
    TraceSystem::GetInstance()->LogMessage(static_cast<unsigned long>(wxThread::GetCurrentId()), \
                                           __FILE__, __PRETTY_FUNCTION__, __LINE__, level, message)

namespace {

bool rewindBuffer(void* buffer)
{
    static_cast<UploadBuffer*>(buffer)->Rewind();
    return true;
}

} // namespace

ftpWorkerCmdPutBuf::ftpWorkerCmdPutBuf(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo)
{
}

ftpWorkerCmdPutBuf::~ftpWorkerCmdPutBuf() = default;

bool ftpWorkerCmdPutBuf::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    SetCurlUrl(m_job->remoteUrl, m_job->remoteName);
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 1L);
    if (!m_buffer.setBuffer(m_job->text, m_job)) {
        m_result = -1;
        return false;
    }
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ftpWorkerCmdBase::ReadMemoryCallback);
    curl_easy_setopt(h, CURLOPT_READDATA, &m_buffer);
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &ftpWorkerCmdBase::SeekMemoryCallback);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, &m_buffer);
    m_curlInfo->SetRewind(&rewindBuffer, &m_buffer);
    m_job->startTime = wxDateTime::UNow();
    m_result = m_curlInfo->Perform();
    if (m_result != CURLE_OK) {
        TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu.", m_result, m_job->jobNumber));
        m_job->text.clear();
    }
    return m_result == CURLE_OK;
}

bool ftpWorkerCmdPutBuf::GetFeedback()
{
    if (m_job && m_curlInfo->HasHandle()) {
        curl_off_t speed = 0, size = 0;
        curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SPEED_UPLOAD_T, &speed);
        curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SIZE_UPLOAD_T, &size);
        m_job->speed = static_cast<double>(speed);
        m_job->sizeTransferred = static_cast<double>(size);
    }
    return ftpWorkerCmdBase::GetFeedback();
}
