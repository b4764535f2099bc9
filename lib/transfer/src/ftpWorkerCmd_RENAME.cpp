#include "ftpWorkerCmd_RENAME.h"

#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"

using cmdbase::toUtf8;

namespace {

wxString afterLastSlash(const wxString& path)
{
    const size_t slash = path.rfind('/');
    return slash == wxString::npos ? path : path.Mid(slash + 1);
}

} // namespace

ftpWorkerCmdRename::ftpWorkerCmdRename(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo) {}

ftpWorkerCmdRename::~ftpWorkerCmdRename()
{
    CleanUp();
}

void ftpWorkerCmdRename::BuildQuoteCommand()
{
    const wxString& newName = m_job->remoteName;
    if (m_job->conflictStatus == 3)
        m_quoteList = curl_slist_append(m_quoteList, toUtf8("DELE " + newName).c_str());
    m_quoteList =
        curl_slist_append(m_quoteList, toUtf8("RNFR " + afterLastSlash(m_job->localPath)).c_str());
    const bool fromRoot = newName.find('/') != wxString::npos && !newName.StartsWith("/");
    m_quoteList =
        curl_slist_append(m_quoteList, toUtf8((fromRoot ? "RNTO /" : "RNTO ") + newName).c_str());
    m_quoteList = curl_slist_append(m_quoteList, "NOOP");
    TraceQuoteList();
}

void ftpWorkerCmdRename::BuildQuoteCommandSFTP()
{
    auto absolute = [this](wxString path) {
        const size_t tilde = path.find('~');
        if (tilde != wxString::npos)
            path.replace(tilde, 1, m_homePath);
        if (!path.StartsWith("/"))
            path.Prepend("/");
        return path;
    };
    const wxString from = absolute(m_job->localPath);
    const wxString to = absolute(m_job->remoteName);
    if (m_job->conflictStatus == 3)
        m_quoteList = curl_slist_append(m_quoteList, toUtf8("rm " + SftpQuoted(to)).c_str());
    m_quoteList = curl_slist_append(
        m_quoteList, toUtf8("rename " + SftpQuoted(from) + " " + SftpQuoted(to)).c_str());
    TraceQuoteList();
}

bool ftpWorkerCmdRename::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    if (RefuseUnsendable({&m_job->remoteUrl, &m_job->remoteName, &m_job->localPath}))
        return false;
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, m_quoteList);
    curl_easy_setopt(h, CURLOPT_URL, toUtf8(BuildUrl(m_job->remoteUrl)).c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdBase::BlackholeCallback);
    curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(NewJobMemory()));
    m_result = PerformRequest();

    const auto refused = m_replies.find(550);
    if (m_result != CURLE_OK && refused != m_replies.end() &&
        refused->second.find('/') != wxString::npos) {
        curl_slist_free_all(m_quoteList);
        m_quoteList = nullptr;
        m_replies.clear();
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
        m_quoteList = curl_slist_append(m_quoteList, toUtf8("RNFR " + m_job->localPath).c_str());
        m_quoteList = curl_slist_append(
            m_quoteList, toUtf8("RNTO " + afterLastSlash(m_job->remoteName)).c_str());
        m_quoteList = curl_slist_append(m_quoteList, "NOOP");
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, m_quoteList);
        m_result = PerformRequest();
    }
    if (m_result != CURLE_OK) {
        GetFtpErrorCodeFromHeaders(&m_job->text);
        TW_TRACE(TS_WARNING, wxString::Format("Curl error %d for job %zu: %s.", m_result,
                                              m_job->jobNumber, m_job->text));
        HeaderLogDump();
        return false;
    }
    RefreshListingAfterChange();
    return true;
}
