/*
 * Fetches the listing of one remote folder into memory and hands the raw text on without parsing
 * it. Exec lets the base class prepare the curl handle, sets address, buffer and listing command
 * on it, and runs the request. The text goes to m_listing when a caller has set one, otherwise
 * into the job's own text. On failure m_result holds the code.
 */
#include "ftpWorkerCmd_RDIR.h"

#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/intl.h>

ftpWorkerCmdRdir::ftpWorkerCmdRdir(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo) {}

ftpWorkerCmdRdir::~ftpWorkerCmdRdir() = default;

bool ftpWorkerCmdRdir::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    if (RefuseUnsendable({&m_job->remoteUrl, &m_listPath}))
        return false;
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_URL, cmdbase::toUtf8(BuildUrl(m_job->remoteUrl)).c_str());

    // The handle keeps a bare pointer to this local buffer, so the request has to finish before
    // Exec returns.
    MemoryClass received;
    received.job = m_job;
    received.limit = m_curlInfo->m_limits.maxReplyBytes;
    if (m_job->protocol != ProtocolSftp)
        HoldWhilePaused(received.holdWhilePaused);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdBase::WriteMemoryCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(&received));

    const bool hidden = (m_job->options.load() & FtpOptShowHidden) != 0;
    wxString command = "LIST ";
    if (hidden)
        command += "-a ";
    // With an empty path "LIST " stays at 5 characters, below the 6 tested next, and libcurl's
    // default command is used. "LIST -a " already has 8, so it is sent even without a path.
    command += m_listPath;
    // libcurl's own listing command is the only one an SFTP server
    // understands; a custom one is for FTP.
    if (command.length() < 6 || m_job->protocol == ProtocolSftp)
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    else
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, cmdbase::toUtf8(command).c_str());

    m_result = PerformRequest();
    // A write error alone does not tell why the callback stopped; overLimit marks the size limit
    // as the cause. A retry would meet the same limit.
    if (m_result == CURLE_WRITE_ERROR && received.overLimit) {
        TW_TRACE(TS_WARNING, wxString::Format("Listing of job %zu is larger than %zu bytes.",
                                              m_job->jobNumber, received.limit));
        m_result = CURLE_FILESIZE_EXCEEDED;
        m_failureText = wxString::Format(
            _("The server's reply is larger than %s, more than is kept in memory; the "
              "transfer was stopped. [%d]"),
            twFormat::bytesToString(static_cast<double>(received.limit), 0), m_result);
        m_noRetry = true;
    }
    if (m_result != CURLE_OK) {
        TW_TRACE(TS_ERROR, wxString::Format("Failed RDIR in job %zu with error %d on remoteUrl: %s",
                                            m_job->jobNumber, m_result, GetEffectiveCurlUrl()));
        HeaderLogDump();
        return false;
    }
    // An empty reply normally counts as an empty folder. It becomes a failure only if hidden files
    // were asked for and the 220 greeting contains "tnftpd".
    if (received.size == 0 && hidden) {
        const auto greeting = m_replies.find(220);
        if (greeting != m_replies.end() && greeting->second.find("tnftpd") != wxString::npos) {
            m_job->text = _("Received an empty directory listing. May be the server does not "
                            "support listings of hidden files.\nDisable the \"Show Hidden "
                            "Files\" option in the View menu and try again.");
            // The hint is the job's text: a failure of its own, not the
            // internal conversion error that -1 stands for elsewhere.
            m_failureText = m_job->text;
            m_result = -1;
            m_noRetry = true;
            return false;
        }
    }
    received.GetBuffer(m_listing ? m_listing : &m_job->text);
    return true;
}
