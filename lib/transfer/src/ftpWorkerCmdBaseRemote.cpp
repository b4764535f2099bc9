// What the command base offers the commands that read or change a remote
// folder: nested listing, information and delete requests on the same
// session, the names that may travel inside a raw command, and the SFTP
// host-key check.

#include "SftpKnownHosts.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmdBasePrivate.h"
#include "ftpWorkerCmd_DELE.h"
#include "ftpWorkerCmd_INFO.h"
#include "ftpWorkerCmd_RDIR.h"

#include <wx/intl.h>

#include <cstdlib>
#include <memory>

namespace {

// Host and port of an address ("scheme://user:secret@host:port/path"); the
// host as it is written ("[::1]" without its brackets), port 22 when none
// is given.
bool hostOf(const wxString& url, std::string& host, int& port)
{
    const size_t scheme = url.find("://");
    const size_t start = scheme == wxString::npos ? 0 : scheme + 3;
    size_t end = url.find('/', start);
    if (end == wxString::npos)
        end = url.length();
    wxString authority = url.Mid(start, end - start);
    const size_t at = authority.rfind('@');
    if (at != wxString::npos)
        authority = authority.Mid(at + 1);
    port = 22;
    wxString name = authority;
    if (authority.StartsWith("[")) {
        const size_t close = authority.find(']');
        if (close == wxString::npos)
            return false;
        name = authority.Mid(1, close - 1);
        const wxString rest = authority.Mid(close + 1);
        if (rest.StartsWith(":") && rest.length() > 1)
            port = atoi(rest.Mid(1).utf8_str());
    } else {
        const size_t colon = authority.rfind(':');
        if (colon != wxString::npos) {
            name = authority.Left(colon);
            if (colon + 1 < authority.length())
                port = atoi(authority.Mid(colon + 1).utf8_str());
        }
    }
    host = cmdbase::toUtf8(name);
    return !host.empty() && port > 0;
}

} // namespace

int ftpWorkerCmdBase::GetDirListing(wxString* listing, const wxString& path)
{
    if (!m_initialized)
        return 0;
    ftpWorkerCmdRdir rdir(m_curlInfo);
    if (!rdir.Init(m_job, nullptr, nullptr, std::string()))
        return rdir.m_result;
    rdir.m_listing = listing;
    rdir.m_listPath = path;
    rdir.Exec();
    return rdir.m_result;
}

int ftpWorkerCmdBase::RemoteFileInfo(bool forUpload)
{
    ftpWorkerCmdInfo info(m_curlInfo);
    if (!info.Init(m_job, m_mustEnd, m_threadData, std::string()))
        return 0;
    return info.GetInfo(forUpload, nullptr, nullptr);
}

bool ftpWorkerCmdBase::IsSendableName(const wxString& name)
{
    for (const wxUniChar c : name)
        if (c == '\r' || c == '\n' || c == wxUniChar(0))
            return false;
    return true;
}

wxString ftpWorkerCmdBase::SftpQuoted(const wxString& path)
{
    wxString quoted = "\"";
    for (const wxUniChar c : path) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

bool ftpWorkerCmdBase::RefuseUnsendable(std::initializer_list<const wxString*> names)
{
    for (const wxString* name : names) {
        if (IsSendableName(*name))
            continue;
        TW_TRACE(TS_ERROR,
                 wxString::Format("Job %zu: a name holds a line break or a NUL; nothing is sent.",
                                  m_job->jobNumber));
        m_result = CURLE_URL_MALFORMAT;
        m_failureText = wxString::Format(_("The name cannot be sent to the server: it holds a "
                                           "line break or a NUL character. [%d]"),
                                         static_cast<int>(m_result));
        m_noRetry = true;
        return true;
    }
    return false;
}

int ftpWorkerCmdBase::HostKeyCallback(void* command, int /*keyType*/, const char* key,
                                      size_t keyLength)
{
    auto* self = static_cast<ftpWorkerCmdBase*>(command);
    const wxString url = self->m_job ? self->m_job->remoteUrl : wxString();
    std::string host;
    int port = 22;
    if (!key || keyLength == 0 || !hostOf(url, host, port)) {
        TW_TRACE(TS_ERROR, "SFTP host key refused: no key or no host to check it for.");
        self->m_failureText = _("The server's host key cannot be checked. The connection was "
                                "refused before any login data was sent.");
        return CURLKHMATCH_MISMATCH;
    }
    wxString message;
    const SftpKnownHosts::Outcome outcome =
        SftpKnownHosts::FromEnvironment().Check(host, port, std::string(key, keyLength), &message);
    switch (outcome) {
    case SftpKnownHosts::Outcome::Known:
        TW_TRACE(TS_VERBOSE, message);
        return CURLKHMATCH_OK;
    case SftpKnownHosts::Outcome::Recorded:
        TW_TRACE(TS_MESSAGE, message);
        return CURLKHMATCH_OK;
    case SftpKnownHosts::Outcome::Refused:
        break;
    }
    TW_TRACE(TS_ERROR, message);
    self->m_failureText = message;
    // A refused key is the server's identity, not the connection: never
    // tried again.
    self->m_noRetry = true;
    return CURLKHMATCH_MISMATCH;
}

MemoryClass* ftpWorkerCmdBase::NewJobMemory()
{
    delete m_job->memory;
    m_job->memory = new MemoryClass;
    m_job->memory->job = m_job;
    m_job->memory->limit = m_curlInfo->m_limits.maxReplyBytes;
    return m_job->memory;
}

void ftpWorkerCmdBase::RefreshListingAfterChange()
{
    if (m_job->eventHandler.load() && (m_job->options.load() & FtpOptRefreshListing))
        GetDirListing(nullptr, wxString());
}

void ftpWorkerCmdBase::TraceQuoteList()
{
    wxString line;
    for (const curl_slist* item = m_quoteList; item; item = item->next) {
        const wxString command = wxString::FromUTF8(item->data);
        if (command == "NOOP")
            continue;
        line += (line.empty() ? "Quote: " : " | ") + command;
    }
    TW_TRACE(TS_VERBOSE, line);
}

void ftpWorkerCmdBase::RemoveCancelledUpload()
{
    ftpWorkerMsg* job = m_job;
    if (!job || job->task != TaskPutFile || !m_curlInfo->m_useTempName ||
        job->uploadTempName.empty() || !cmdbase::isFileTransferProtocol(job->protocol))
        return;
    // Only what this upload wrote under its temporary name goes. Without a
    // temporary name the upload wrote over the final name itself: deleting
    // that would take a file the user kept there (or the part of it a later
    // run resumes from).
    auto copy = std::make_unique<ftpWorkerMsg>(job);
    // The copy announces nothing (no event or callback may carry it once it
    // is gone), goes through the job's proxy, and is no cancelled job to the
    // delete's progress callback.
    copy->Silence();
    copy->proxy = job->proxy;
    copy->state = StateStarted;
    copy->remoteName = job->uploadTempName;
    TW_TRACE(TS_MESSAGE, wxString::Format("Job %zu was cancelled: removing \"%s\".", job->jobNumber,
                                          copy->remoteName));
    ftpWorkerCmdDele dele(m_curlInfo);
    if (dele.Init(copy.get(), nullptr, nullptr, std::string()))
        dele.Exec();
}
