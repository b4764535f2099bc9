#include "ftpWorkerCmdBaseHttp.h"

#include "TransferTrace.h"

#include <wx/intl.h>
#include <wx/thread.h>

#include <algorithm>
#include <cstring>

#include <strings.h>

namespace {

// Header values that are secrets of the session and stay out of the log.
bool isSecretHeader(const std::string& name)
{
    static const char* const secret[] = {
        "cookie",        "set-cookie",          "set-cookie2",
        "authorization", "proxy-authorization", "authentication-info"};
    for (const char* s : secret)
        if (strcasecmp(name.c_str(), s) == 0)
            return true;
    return false;
}

} // namespace

ftpWorkerCmdBaseHttp::ftpWorkerCmdBaseHttp(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo) {}

ftpWorkerCmdBaseHttp::~ftpWorkerCmdBaseHttp() = default;

size_t ftpWorkerCmdBaseHttp::WriteHttpHeaderCallback(char* line, size_t size, size_t count,
                                                     void* headers)
{
    const size_t n = size * count;
    if (n >= 5 && memcmp(line, "HTTP/", 5) == 0) {
        // A new response: what an interim one said (a disposition on a
        // redirect, say) is no part of the final one.
        static_cast<std::map<std::string, std::string>*>(headers)->clear();
        return n;
    }
    if (n < 3)
        return n;
    const char* colon = static_cast<const char*>(memchr(line, ':', n));
    if (!colon || colon == line + n - 1)
        return n;
    const size_t nameLength = static_cast<size_t>(colon - line);
    // The value starts after the colon and one blank and ends before the
    // line end; a line too short for that gives an empty value.
    const size_t valueStart = nameLength + 2;
    const size_t valueLength = n >= valueStart + 2 ? n - valueStart - 2 : 0;
    auto* map = static_cast<std::map<std::string, std::string>*>(headers);
    (*map)[std::string(line, nameLength)] =
        valueLength ? std::string(line + valueStart, valueLength) : std::string();
    return n;
}

const std::string* ftpWorkerCmdBaseHttp::FindHeader(const char* name) const
{
    for (const auto& [key, value] : m_headers)
        if (strcasecmp(key.c_str(), name) == 0)
            return &value;
    return nullptr;
}

bool ftpWorkerCmdBaseHttp::IsAttachment() const
{
    const std::string* disposition = FindHeader("Content-Disposition");
    return disposition && disposition->size() >= 10 &&
           disposition->compare(0, 10, "attachment") == 0;
}

size_t ftpWorkerCmdBaseHttp::AttachmentWrite(char* data, size_t size, size_t count, void* command)
{
    auto* self = static_cast<ftpWorkerCmdBaseHttp*>(command);
    ftpWorkerMsg* job = self->m_job;
    const size_t n = size * count;
    if (job) {
        const std::lock_guard<std::mutex> gate(job->DataGate());
        if (self->StandStillWhilePaused())
            return CURL_WRITEFUNC_PAUSE;
    }
    long status = 0;
    if (self->m_curlInfo->m_curl)
        curl_easy_getinfo(self->m_curlInfo->m_curl, CURLINFO_RESPONSE_CODE, &status);
    // The body of a failure is the server's explanation, kept for the job's
    // text, never a file. (0: no request has told a status.)
    const bool success = status == 0 || (status >= 200 && status < 300);
    if (self->IsAttachment() && job && success) {
        if (!self->OpenAttachment() || self->m_attachmentBound.Over(n) ||
            !self->m_attachment.Write(data, n))
            return n + 1;
        self->m_attachmentBound.Count(n);
        return n;
    }
    if (job && job->memory)
        return WriteMemoryCallback(data, size, count, job->memory);
    TW_TRACE(TS_ERROR, "Failed to get memory buffer.");
    return n + 1;
}

bool ftpWorkerCmdBaseHttp::OpenAttachment()
{
    if (m_attachment.IsOpen())
        return true;
    if (m_attachmentProblem != transferfiles::Problem::None || !m_job)
        return false;
    // The file the user keeps is replaced once the reply turned out a
    // success, never written while it arrives.
    if (!m_attachment.Open(m_job->getLocalPathBytes(),
                           ftpWorkerMsg::LocalPathToBytes(m_job->localRoot))) {
        m_attachmentProblem = m_attachment.problem();
        TW_TRACE(TS_ERROR, "Failed to open file for writing attachment.");
        return false;
    }
    const FtpTransferLimits& limits = m_curlInfo->m_limits;
    m_attachmentBound.Take(0, m_job->listedSize, false, limits.maxDownloadBytes,
                           m_attachment.FreeBytes());
    // A file takes longer than a reply: the request may last as long as its
    // most bytes take at the slowest pace allowed, and no longer. Without
    // such a number only the pace counts, as for a file download.
    const int64_t most = m_attachmentBound.mostBytes();
    m_overallLimitSec = 0;
    if (most >= 0 && limits.minAverageBytesPerSec > 0)
        m_overallLimitSec = limits.requestTimeoutSec +
                            static_cast<long>(std::min<int64_t>(most / limits.minAverageBytesPerSec,
                                                                100L * 365 * 24 * 3600));
    return true;
}

bool ftpWorkerCmdBaseHttp::FinishAttachment(bool keep)
{
    if (!m_attachment.IsOpen())
        return false;
    if (!keep) {
        m_attachment.Discard();
        return false;
    }
    if (m_attachment.Commit())
        return true;
    m_attachmentProblem = transferfiles::Problem::CannotReplace;
    TW_TRACE(TS_ERROR, wxString::Format("Job %zu: the attachment could not replace its local file.",
                                        m_job ? m_job->jobNumber : 0));
    return false;
}

void ftpWorkerCmdBaseHttp::HttpHeaderLogDump()
{
    if (m_headers.empty()) {
        TW_TRACE(TS_WARNING, "No HTTP headers in buffer.");
        return;
    }
    wxString dump = "\n";
    for (const auto& [name, value] : m_headers)
        dump += wxString::FromUTF8(name.c_str()) + "  " +
                (isSecretHeader(name) ? wxString("***") : wxString::FromUTF8(value.c_str())) + "\n";
    TW_TRACE(TS_MESSAGE, dump);
}

bool ftpWorkerCmdBaseHttp::CheckHttpStatus()
{
    m_httpStatus = 0;
    curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_RESPONSE_CODE, &m_httpStatus);
    if (m_httpStatus >= 200 && m_httpStatus < 300)
        return true;
    m_result = CURLE_HTTP_RETURNED_ERROR;
    snprintf(m_errorBuffer, sizeof m_errorBuffer, "HTTP status %ld", m_httpStatus);
    // A redirect that was not followed (or led nowhere), 304, a protocol
    // switch nobody asked for: the request was not carried out, whatever
    // libcurl thinks of the exchange.
    if (m_httpStatus >= 300 && m_httpStatus < 400)
        m_failureText =
            wxString::Format(_("The server answered with a redirect (HTTP status %ld) that was not "
                               "followed, so the request was not carried out. [%d]"),
                             m_httpStatus, static_cast<int>(m_result));
    else if (m_httpStatus < 300)
        m_failureText = wxString::Format(
            _("The server answered with HTTP status %ld instead of a success, so the "
              "request was not carried out. [%d]"),
            m_httpStatus, static_cast<int>(m_result));
    return false;
}

void ftpWorkerCmdBaseHttp::CollectResponseBody()
{
    delete m_job->memory;
    m_job->memory = new MemoryClass;
    m_job->memory->job = m_job;
    m_job->memory->limit = m_curlInfo->m_limits.maxReplyBytes;
    HoldWhilePaused(m_job->memory->holdWhilePaused);
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdBase::WriteMemoryCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(m_job->memory));
}

void ftpWorkerCmdBaseHttp::ApplyAuthType()
{
    if (m_authType == HttpAuthBasic)
        curl_easy_setopt(m_curlInfo->Handle(), CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    else if (m_authType == HttpAuthDigest)
        curl_easy_setopt(m_curlInfo->Handle(), CURLOPT_HTTPAUTH,
                         static_cast<long>(CURLAUTH_DIGEST));
}

bool ftpWorkerCmdBaseHttp::GetFeedback()
{
    if (m_result == CURLE_HTTP_RETURNED_ERROR && m_httpStatus != 0 && m_job && !MustEnd()) {
        // The failure text first, then what the server said about it.
        m_serverReply = m_job->text;
        m_job->text.clear();
    }
    return ftpWorkerCmdBase::GetFeedback();
}
