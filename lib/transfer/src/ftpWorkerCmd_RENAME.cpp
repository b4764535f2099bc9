#include "ftpWorkerCmd_RENAME.h"

#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/intl.h>

using cmdbase::toUtf8;

namespace {

wxString afterLastSlash(const wxString& path)
{
    const size_t slash = path.rfind('/');
    return slash == wxString::npos ? path : path.Mid(slash + 1);
}

} // namespace

ftpWorkerCmdRename::ftpWorkerCmdRename(FtpCurlInfo* curlInfo) : ftpWorkerCmdReplace(curlInfo) {}

ftpWorkerCmdRename::~ftpWorkerCmdRename()
{
    CleanUp();
}

void ftpWorkerCmdRename::BuildQuoteCommand()
{
    m_from = afterLastSlash(m_job->localPath);
    const wxString& newName = m_job->remoteName;
    // A path is taken from the server's root.
    const bool fromRoot = newName.find('/') != wxString::npos && !newName.StartsWith("/");
    m_to = fromRoot ? "/" + newName : newName;
    m_aside = AsideNameOf(m_to);
    m_quoteList = curl_slist_append(m_quoteList, toUtf8("RNFR " + m_from).c_str());
    m_quoteList = curl_slist_append(m_quoteList, toUtf8("RNTO " + m_to).c_str());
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
    m_from = absolute(m_job->localPath);
    m_to = absolute(m_job->remoteName);
    m_aside = AsideNameOf(m_to);
    m_quoteList =
        curl_slist_append(m_quoteList, toUtf8(MoveCommands(m_from, m_to).front()).c_str());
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
    // The rename comes first, also when the target is to be replaced: many
    // servers replace a file in one step, and a rename the server refuses
    // must find the target where it was.
    m_result = PerformRequest();

    const auto refused = m_replies.find(550);
    if (m_result != CURLE_OK && refused != m_replies.end() &&
        refused->second.find('/') != wxString::npos) {
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
        curl_slist_free_all(m_quoteList);
        m_quoteList = nullptr;
        m_replies.clear();
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
        // The server named a path: the source is named by the whole path
        // the job gave, from the job's folder. The new name is what it was
        // on the first try, so that the file still goes where it was asked
        // to go and never lands in the job's folder instead.
        m_from = m_job->localPath;
        for (const wxString& command : MoveCommands(m_from, m_to))
            m_quoteList = curl_slist_append(m_quoteList, toUtf8(command).c_str());
        m_quoteList = curl_slist_append(m_quoteList, "NOOP");
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, m_quoteList);
        m_result = PerformRequest();
    }
    if (m_result == CURLE_ABORTED_BY_CALLBACK)
        // Cancelled, or the thread has to end.
        return false;
    if (m_result != CURLE_OK && m_job->conflictStatus == 3) {
        if (!PutInPlace({m_from, m_to, m_aside}, true))
            return false;
    } else if (m_result != CURLE_OK) {
        GetFtpErrorCodeFromHeaders(&m_job->text);
        TW_TRACE(TS_WARNING, wxString::Format("Curl error %d for job %zu: %s.", m_result,
                                              m_job->jobNumber, m_job->text));
        HeaderLogDump();
        return false;
    }
    RefreshListingAfterChange();
    return true;
}

wxString ftpWorkerCmdRename::NewFileText(const wxString& name) const
{
    return wxString::Format(_("The file to be renamed is \"%s\"."), name);
}
