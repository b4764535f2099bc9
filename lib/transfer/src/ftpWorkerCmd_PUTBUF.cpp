/*
 * Sends the contents of a memory buffer to the server as one remote file, in a single request with
 * no retry of its own. Exec prepares the handle and runs the transfer; GetFeedback passes on its
 * figures.
 */
#include "ftpWorkerCmd_PUTBUF.h"

#include "TransferTrace.h"

#include <wx/thread.h>

ftpWorkerCmdPutBuf::ftpWorkerCmdPutBuf(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo) {}

ftpWorkerCmdPutBuf::~ftpWorkerCmdPutBuf() = default;

bool ftpWorkerCmdPutBuf::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    if (RefuseDotSegments())
        return false;
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    // Written straight under the final name, with no rename or size check afterwards: a transfer
    // that breaks off can leave a partial file there.
    SetCurlUrl(m_job->remoteUrl, m_job->remoteName);
    // FTP's ASCII mode; SFTP has none, and libcurl would turn its line ends
    // into CR LF on the way.
    if (!SetTransferText(m_job->protocol != ProtocolSftp))
        return false;
    if (!UploadFromBuffer(m_buffer))
        return false;
    m_job->startTime = wxDateTime::UNow();
    m_result = PerformRequest();
    if (m_result != CURLE_OK) {
        TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu.", m_result,
                                              m_job->jobNumber));
        // A failed job keeps no text from the attempt; the code stays in m_result.
        m_job->text.clear();
    }
    return m_result == CURLE_OK;
}

bool ftpWorkerCmdPutBuf::GetFeedback()
{
    ReadUploadFeedback();
    return ftpWorkerCmdBase::GetFeedback();
}
