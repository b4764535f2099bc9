#include "ftpWorkerCmd_RENAME.h"

#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/intl.h>

#include <random>

using cmdbase::toUtf8;

namespace {

wxString afterLastSlash(const wxString& path)
{
    const size_t slash = path.rfind('/');
    return slash == wxString::npos ? path : path.Mid(slash + 1);
}

// A name beside the target that nobody else uses: ".#tw#<name>." and eight
// random hexadecimal digits.
wxString asideNameOf(const wxString& name)
{
    static thread_local std::mt19937 random{std::random_device{}()};
    return wxString(".#tw#") + name + wxString::Format(".%08x", static_cast<unsigned>(random()));
}

} // namespace

ftpWorkerCmdRename::ftpWorkerCmdRename(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo) {}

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
    const size_t slash = m_to.rfind('/');
    m_aside = slash == wxString::npos ? asideNameOf(m_to)
                                      : m_to.Left(slash + 1) + asideNameOf(m_to.Mid(slash + 1));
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
    const size_t slash = m_to.rfind('/');
    m_aside = m_to.Left(slash + 1) + asideNameOf(m_to.Mid(slash + 1));
    m_quoteList =
        curl_slist_append(m_quoteList, toUtf8(RenameCommands(m_from, m_to).front()).c_str());
    TraceQuoteList();
}

std::vector<wxString> ftpWorkerCmdRename::RenameCommands(const wxString& from,
                                                         const wxString& to) const
{
    if (m_job->protocol == ProtocolSftp)
        return {"rename " + SftpQuoted(from) + " " + SftpQuoted(to)};
    return {"RNFR " + from, "RNTO " + to};
}

CURLcode ftpWorkerCmdRename::RunCommands(const std::vector<wxString>& commands)
{
    curl_slist* list = nullptr;
    for (const wxString& command : commands)
        list = curl_slist_append(list, toUtf8(command).c_str());
    if (m_job->protocol != ProtocolSftp)
        list = curl_slist_append(list, "NOOP");
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, list);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(NewJobMemory()));
    m_replies.clear();
    const CURLcode result = PerformRequest();
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(list);
    return result;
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
        for (const wxString& command : RenameCommands(m_from, m_to))
            m_quoteList = curl_slist_append(m_quoteList, toUtf8(command).c_str());
        m_quoteList = curl_slist_append(m_quoteList, "NOOP");
        curl_easy_setopt(h, CURLOPT_POSTQUOTE, m_quoteList);
        m_result = PerformRequest();
    }
    // Over FTP the source was accepted when RNFR got its 350; over SFTP
    // there is no such answer to go by.
    const bool sourceTaken = m_job->protocol == ProtocolSftp || m_replies.count(350) != 0;
    if (m_result != CURLE_OK && m_job->conflictStatus == 3 && sourceTaken)
        ReplaceAside();
    else if (m_result != CURLE_OK)
        GetFtpErrorCodeFromHeaders(&m_job->text);
    if (m_result != CURLE_OK) {
        TW_TRACE(TS_WARNING,
                 wxString::Format("Curl error %d for job %zu: %s.", m_result, m_job->jobNumber,
                                  m_failureText.empty() ? m_job->text : m_failureText));
        HeaderLogDump();
        return false;
    }
    RefreshListingAfterChange();
    return true;
}

void ftpWorkerCmdRename::ReplaceAside()
{
    // The server would not rename onto the target. The target steps aside
    // under a name of its own, the rename follows, and only then is the
    // target removed; whatever fails on the way is put back, so that the
    // target is never lost to a rename that did not happen.
    TW_TRACE(TS_MESSAGE, wxString::Format("Job %zu: the rename onto \"%s\" was refused; the "
                                          "target steps aside for it.",
                                          m_job->jobNumber, m_to));
    const int refusal = m_result;
    wxString reason;
    GetFtpErrorCodeFromHeaders(&reason);
    if (RunCommands(RenameCommands(m_to, m_aside)) != CURLE_OK) {
        // Nothing changed: the first refusal says why.
        m_result = refusal;
        m_job->text = reason;
        return;
    }
    const CURLcode renamed = RunCommands(RenameCommands(m_from, m_to));
    if (renamed != CURLE_OK) {
        m_result = renamed;
        reason.clear();
        GetFtpErrorCodeFromHeaders(&reason);
        PutBack(reason, {RenameCommands(m_aside, m_to)});
        return;
    }
    const std::vector<wxString> removal = {
        m_job->protocol == ProtocolSftp ? "rm " + SftpQuoted(m_aside) : "DELE " + m_aside};
    const CURLcode removed = RunCommands(removal);
    if (removed == CURLE_OK) {
        m_result = CURLE_OK;
        return;
    }
    // The target cannot go (a folder, for one): the rename is undone and
    // the target comes back, rather than stay under another name.
    m_result = removed;
    reason.clear();
    GetFtpErrorCodeFromHeaders(&reason);
    PutBack(wxString::Format(_("\"%s\" cannot be removed to make room for the new name. %s"), m_to,
                             reason),
            {RenameCommands(m_to, m_from), RenameCommands(m_aside, m_to)});
}

void ftpWorkerCmdRename::PutBack(const wxString& reason,
                                 const std::vector<std::vector<wxString>>& steps)
{
    for (const std::vector<wxString>& step : steps) {
        if (RunCommands(step) == CURLE_OK)
            continue;
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu: \"%s\" could not be put back from \"%s\".",
                                            m_job->jobNumber, m_to, m_aside));
        m_failureText =
            wxString::Format(_("The rename failed, and the file that was \"%s\" could not be put "
                               "back: it is now \"%s\". %s [%d]"),
                             m_to, m_aside, reason, m_result);
        return;
    }
    m_job->text = reason;
}
