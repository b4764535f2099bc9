#include "ftpWorkerCmd_HTTPPUTBUF.h"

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

ftpWorkerCmdHttpPutBuf::ftpWorkerCmdHttpPutBuf(FtpCurlInfo* curlInfo) : ftpWorkerCmdBaseHttp(curlInfo)
{
}

ftpWorkerCmdHttpPutBuf::~ftpWorkerCmdHttpPutBuf() = default;

bool ftpWorkerCmdHttpPutBuf::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    CURL* h = m_curlInfo->Handle();
    SetCurlUrl(m_job->remoteUrl, m_job->remoteName);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    // Text mode would turn line feeds into CR LF behind the chunk sizes: the
    // body would be corrupt and the text not arrive as it was.
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    delete m_job->memory;
    m_job->memory = new MemoryClass;
    m_job->memory->job = m_job;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdBase::WriteMemoryCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(m_job->memory));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ftpWorkerCmdBaseHttp::WriteHttpHeaderCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &m_headers);
    ApplyAuthType();
    if (!m_buffer.setBuffer(m_job->text, m_job)) {
        m_result = -1;
        return false;
    }
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ftpWorkerCmdBase::ReadMemoryCallback);
    curl_easy_setopt(h, CURLOPT_READDATA, &m_buffer);
    // An authentication round or a redirect sends the body again.
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &ftpWorkerCmdBase::SeekMemoryCallback);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, &m_buffer);
    m_curlInfo->SetRewind(&rewindBuffer, &m_buffer);

    m_job->startTime = wxDateTime::UNow();
    m_result = m_curlInfo->Perform();
    if (m_result == CURLE_OK && !CheckHttpStatus()) {
        m_job->memory->GetBuffer(&m_job->text);
        TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu.", m_result, m_job->jobNumber));
        HttpHeaderLogDump();
        return false;
    }
    if (m_result != CURLE_OK) {
        TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu.", m_result, m_job->jobNumber));
        m_job->text.clear();
        return false;
    }
    m_job->memory->GetBuffer(&m_job->text);
    return true;
}

bool ftpWorkerCmdHttpPutBuf::GetFeedback()
{
    if (m_job && m_curlInfo->HasHandle()) {
        curl_off_t speed = 0, size = 0;
        curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SPEED_UPLOAD_T, &speed);
        curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SIZE_UPLOAD_T, &size);
        m_job->speed = static_cast<double>(speed);
        m_job->sizeTransferred = static_cast<double>(size);
    }
    return ftpWorkerCmdBaseHttp::GetFeedback();
}
