#include "ftpWorkerCmd_DELE.h"

#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/intl.h>

using cmdbase::toUtf8;

ftpWorkerCmdDele::ftpWorkerCmdDele(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo) {}

ftpWorkerCmdDele::~ftpWorkerCmdDele()
{
    CleanUp();
}

void ftpWorkerCmdDele::BuildQuoteCommand()
{
    m_quoteList = curl_slist_append(m_quoteList, toUtf8("DELE " + m_job->remoteName).c_str());
    m_quoteList = curl_slist_append(m_quoteList, "NOOP");
}

void ftpWorkerCmdDele::BuildQuoteCommandSFTP()
{
    m_quoteList = curl_slist_append(
        m_quoteList, toUtf8("rm " + SftpQuoted(m_remotePath + m_job->remoteName)).c_str());
}

bool ftpWorkerCmdDele::Exec()
{
    ftpWorkerCmdBase::Exec();
    // A name of blanks alone is no name: the delete is refused, since
    // nothing was deleted. Any other name is sent and kept as it is: blanks
    // belong to a file's name, and the name without them may be another
    // file.
    if (wxString(m_job->remoteName).Trim(true).Trim(false).empty()) {
        m_job->remoteName.clear();
        TW_TRACE(
            TS_WARNING,
            wxString::Format("Can't delete a file with no name for job %zu and remote path: %s.",
                             m_job->jobNumber, MaskCredentials(m_job->remoteUrl)));
        m_result = CURLE_URL_MALFORMAT;
        m_failureText =
            wxString::Format(_("No file to delete was named; nothing was deleted. [%d]"),
                             static_cast<int>(m_result));
        m_noRetry = true;
        return false;
    }
    if (RefuseUnsendable({&m_job->remoteUrl, &m_job->remoteName}))
        return false;
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, m_quoteList);
    curl_easy_setopt(h, CURLOPT_URL, toUtf8(BuildUrl(m_job->remoteUrl)).c_str());
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    m_result = PerformRequest();
    if (m_result != CURLE_OK) {
        GetFtpErrorCodeFromHeaders(&m_job->text);
        TW_TRACE(TS_WARNING, wxString::Format("Curl error %d for job %zu: %s.", m_result,
                                              m_job->jobNumber, m_job->text));
        HeaderLogDump();
    } else {
        RefreshListingAfterChange();
    }
    return m_result == CURLE_OK;
}
