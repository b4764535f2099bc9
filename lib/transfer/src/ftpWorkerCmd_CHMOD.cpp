/*
 * Changes a remote file's permissions over FTP or SFTP. The job carries the octal mode in
 * localPath, which is no path here, and the file in remoteName. The builders put the command on
 * m_quoteList; Exec checks mode and names, then has libcurl run that list after the request for
 * remoteUrl.
 */
#include "ftpWorkerCmd_CHMOD.h"

#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/intl.h>

using cmdbase::toUtf8;

ftpWorkerCmdChmod::ftpWorkerCmdChmod(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo) {}

ftpWorkerCmdChmod::~ftpWorkerCmdChmod()
{
    CleanUp();
}

bool ftpWorkerCmdChmod::IsOctalMode(const wxString& mode)
{
    // One to four digits pass: "755" and "0755" do, while "", "07555" and "789" do not.
    if (mode.empty() || mode.length() > 4)
        return false;
    for (const wxUniChar c : mode)
        if (c < '0' || c > '7')
            return false;
    return true;
}

void ftpWorkerCmdChmod::BuildQuoteCommand()
{
    m_quoteList = curl_slist_append(
        m_quoteList,
        toUtf8(wxString::Format("SITE CHMOD %s %s", m_job->localPath, m_job->remoteName)).c_str());
    m_quoteList = curl_slist_append(m_quoteList, "NOOP");
}

void ftpWorkerCmdChmod::BuildQuoteCommandSFTP()
{
    // The FTP form sends the bare name; here m_remotePath goes in front, as libcurl does not
    // resolve SFTP quote commands against the URL's directory.
    m_quoteList = curl_slist_append(
        m_quoteList, toUtf8(wxString::Format("chmod %s %s", m_job->localPath,
                                             SftpQuoted(m_remotePath + m_job->remoteName)))
                         .c_str());
}

bool ftpWorkerCmdChmod::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    if (!IsOctalMode(m_job->localPath)) {
        // The mode goes to the server as it is: nothing but a mode may.
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu: the mode is not octal; nothing is sent.",
                                            m_job->jobNumber));
        m_result = CURLE_URL_MALFORMAT;
        m_failureText =
            wxString::Format(_("The permissions must be given as octal digits (0 to 7), such as "
                               "755. [%d]"),
                             m_result);
        // A second try would carry the same mode and be refused again.
        m_noRetry = true;
        return false;
    }
    if (RefuseUnsendable({&m_job->remoteUrl, &m_job->remoteName}))
        return false;
    CURL* h = m_curlInfo->Handle();
    // libcurl keeps the pointer, not a copy, so the list must stay allocated until PerformRequest
    // returns.
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, m_quoteList);
    curl_easy_setopt(h, CURLOPT_URL, toUtf8(BuildUrl(m_job->remoteUrl)).c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdBase::BlackholeCallback);
    curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(NewJobMemory()));
    m_result = PerformRequest();
    if (m_result != CURLE_OK) {
        TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu.", m_result,
                                              m_job->jobNumber));
        HeaderLogDump();
    } else {
        RefreshListingAfterChange();
    }
    return m_result == CURLE_OK;
}
