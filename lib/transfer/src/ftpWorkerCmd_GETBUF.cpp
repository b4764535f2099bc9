/*
 * Downloads one remote file into memory, then hands it on in one of two ways chosen by the job's
 * task. TaskGetBuffer puts the bytes into the job's text, while any other task gives them to the
 * job's stream. Exec turns away unusable jobs before it sends a request, then sets up the curl
 * handle, the size limit and the text mode, and delivers nothing unless curl reports success.
 * GetFeedback copies curl's speed and byte count into the job.
 */
#include "ftpWorkerCmd_GETBUF.h"

#include "StreamObject.h"
#include "TransferTrace.h"
#include "ftpWorkerCmd_GET.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstdint>

ftpWorkerCmdGetBuf::ftpWorkerCmdGetBuf(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo) {}

ftpWorkerCmdGetBuf::~ftpWorkerCmdGetBuf() = default;

bool ftpWorkerCmdGetBuf::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    if (RefuseUnsendable({&m_job->remoteUrl, &m_job->remoteName}))
        return false;
    const bool toStream = m_job->task != TaskGetBuffer;
    if (toStream && !m_job->stream) {
        // Downloaded, the bytes would have nowhere to go.
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu streams a download without a receiver.",
                                            m_job->jobNumber));
        // Curl's own codes start at 0, so -1 marks a failure that came from no request.
        m_result = -1;
        m_failureText = _("The download has no receiver for its data; nothing was downloaded.");
        m_noRetry = true;
        return false;
    }
    CURL* h = m_curlInfo->Handle();
    SetCurlUrl(ftpWorkerCmdGet::DownloadBase(*m_job), m_job->remoteName);
    MemoryClass* memory = NewJobMemory();
    // A file of a folder's listing brings no more than its listed size (in
    // ASCII mode each line end may grow by a byte).
    const ETransferType mode = GetTransferMode();
    // A listed size of 1000 caps the memory at 1000 bytes in binary mode and at 2000 in ASCII
    // mode, but never above the limit already set. A negative size leaves that limit as it is.
    if (m_job->listedSize >= 0) {
        const uint64_t listed = static_cast<uint64_t>(m_job->listedSize);
        memory->limit = static_cast<size_t>(
            std::min<uint64_t>(memory->limit, mode == TransferAscii ? listed * 2 : listed));
    }
    HoldWhilePaused(memory->holdWhilePaused);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdBase::WriteMemoryCallback);
    ftpWorkerCmdGet::LimitReceiveRate(m_curlInfo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(memory));
    if (!SetTransferText(mode == TransferAscii))
        return false;

    m_job->startTime = wxDateTime::UNow();
    m_result = PerformRequest();
    if (m_result != CURLE_OK) {
        m_job->text.clear();
        TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu.", m_result,
                                              m_job->jobNumber));
        HeaderLogDump();
        return false;
    }
    if (!toStream) {
        // With FtpOptKeepBuffer set the text is not filled, and the bytes stay in the job's
        // memory.
        if (!(m_job->options.load() & FtpOptKeepBuffer))
            memory->GetBuffer(&m_job->text);
        return true;
    }
    // AddData gets a pointer straight into the job's memory, so the memory may be freed only after
    // this call has returned.
    m_job->stream->AddData(ftpWorkerCmdGet::DownloadAddress(*m_job), memory->data, memory->size);
    // The receiver has taken the bytes; a folder's many file jobs would
    // otherwise hold every file in memory until they are cleaned up.
    memory->Free();
    return true;
}

bool ftpWorkerCmdGetBuf::GetFeedback()
{
    if (m_curlInfo->HasHandle() && m_job) {
        // The _T queries write a curl_off_t, so the variables need exactly that type. They start
        // at 0 to hold a defined value if a query fails.
        curl_off_t speed = 0, size = 0;
        curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SPEED_DOWNLOAD_T, &speed);
        curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SIZE_DOWNLOAD_T, &size);
        m_job->speed = static_cast<double>(speed);
        m_job->sizeTransferred = static_cast<double>(size);
    }
    return ftpWorkerCmdBase::GetFeedback();
}
