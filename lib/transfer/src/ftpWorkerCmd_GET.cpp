#include "ftpWorkerCmd_GET.h"

#include "TransferTrace.h"
#include "ftpWorkerThreadPool.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

ftpWorkerCmdGet::ftpWorkerCmdGet(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo) {}

ftpWorkerCmdGet::~ftpWorkerCmdGet() = default;

void ftpWorkerCmdGet::BuildQuoteCommandSFTP()
{
    curl_slist_free_all(m_quoteList);
    m_quoteList = nullptr;
}

void ftpWorkerCmdGet::BuildQuoteCommand()
{
    curl_slist_free_all(m_quoteList);
    m_quoteList = nullptr;
}

wxString ftpWorkerCmdGet::DownloadBase(const ftpWorkerMsg& job)
{
    if (!job.remoteName.empty() && !job.remoteUrl.EndsWith("/"))
        return job.remoteUrl + "/";
    return job.remoteUrl;
}

wxString ftpWorkerCmdGet::DownloadAddress(const ftpWorkerMsg& job)
{
    return DownloadBase(job) + job.remoteName;
}

namespace {

// The engine's lock, when the session is one of an engine's workers: what a
// job keeps for its resume is read and written under it, as the engine's
// cancel reads it.
class KeptRecordLock {
public:
    explicit KeptRecordLock(FtpCurlInfo* session)
    {
        if (session && session->m_pool && session->m_pool->GetPool())
            m_lock.emplace(session->m_pool->GetPool()->GetLock());
    }

private:
    std::optional<EngineLocker> m_lock;
};

wxString targetProblemText(transferfiles::Problem problem, const wxString& path, int code)
{
    switch (problem) {
    case transferfiles::Problem::Outside:
        return wxString::Format(_("The download cannot be saved as \"%s\": a symbolic link stands "
                                  "in its way inside the folder it is downloaded to, and nothing "
                                  "is written through one. [%d]"),
                                path, code);
    case transferfiles::Problem::NotRegular:
        return wxString::Format(
            _("The download cannot be saved: \"%s\" is not a regular file. [%d]"), path, code);
    case transferfiles::Problem::CannotReplace:
        return wxString::Format(
            _("The download could not replace \"%s\"; the file is as it was. [%d]"), path, code);
    default:
        return wxString::Format(_("The download cannot be saved: no file could be written "
                                  "beside \"%s\". [%d]"),
                                path, code);
    }
}

} // namespace

void ftpWorkerCmdGet::LimitReceiveRate(FtpCurlInfo* session)
{
    const long rate = session->m_limits.maxReceiveBytesPerSec;
    if (rate <= 0)
        return;
    CURL* h = session->Handle();
    curl_easy_setopt(h, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(rate));
    // libcurl reads up to a hundred buffers in a row while a socket has
    // data before it looks at the rate again: with its default buffer a
    // fast server's first megabytes would arrive at once.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 4096L);
}

void ftpWorkerCmdGet::RefuseTarget()
{
    m_result = CURLE_WRITE_ERROR;
    TW_TRACE(TS_ERROR, wxString::Format("Failed to open file %s for writing.", m_job->localPath));
    m_failureText = targetProblemText(m_target.problem(), m_job->localPath, m_result);
    // Nothing reached the server's side that a second try would mend.
    m_noRetry = true;
}

size_t ftpWorkerCmdGet::WriteTargetCallback(char* data, size_t size, size_t count, void* command)
{
    auto* self = static_cast<ftpWorkerCmdGet*>(command);
    const size_t n = size * count;
    // Nothing lands in the file of a job whose pause has been announced,
    // however many blocks libcurl reads before its next progress call.
    const std::lock_guard<std::mutex> gate(self->m_job->DataGate());
    if (self->StandStillWhilePaused())
        return CURL_WRITEFUNC_PAUSE;
    // Anything but n makes libcurl end the transfer with a write error.
    if (!self->m_announcedSizeSeen) {
        // What the server says the transfer brings, as its first block
        // comes: a file that cannot fit is refused before a byte is written.
        self->m_announcedSizeSeen = true;
        curl_off_t announced = -1;
        if (self->GetTransferMode() == TransferBinary &&
            curl_easy_getinfo(self->m_curlInfo->Handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                              &announced) == CURLE_OK &&
            announced >= 0 &&
            self->m_bound.Refuses(static_cast<int64_t>(announced) +
                                  (self->m_job->resumePos > 0 ? self->m_job->resumePos : 0)))
            return n + 1;
    }
    if (self->m_bound.Over(n))
        return n + 1;
    if (!self->m_target.IsOpen() && !self->m_target.OpenFresh()) {
        TW_TRACE(TS_ERROR,
                 wxString::Format("Failed to open file %s for writing.", self->m_job->localPath));
        return n + 1;
    }
    if (!self->m_target.Write(data, n))
        return n + 1;
    self->m_bound.Count(n);
    return n;
}

void ftpWorkerCmdGet::ReportOverBound()
{
    m_result = CURLE_FILESIZE_EXCEEDED;
    // Not the server's connection: the same server would send as much again.
    m_noRetry = true;
    const wxString name =
        m_job->remoteName.empty() ? MaskCredentials(m_job->remoteUrl) : m_job->remoteName;
    m_failureText = m_bound.Text(name, m_result);
    TW_TRACE(TS_ERROR,
             wxString::Format("Job %zu: the download passed its bound after %lld "
                              "bytes and was stopped.",
                              m_job->jobNumber, static_cast<long long>(m_bound.received())));
}

bool ftpWorkerCmdGet::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    if (RefuseUnsendable({&m_job->remoteUrl, &m_job->remoteName}))
        return false;
    CURL* h = m_curlInfo->Handle();
    SetCurlUrl(DownloadBase(*m_job), m_job->remoteName);
    const ETransferType mode = GetTransferMode();
    if (!SetTransferText(mode == TransferAscii))
        return false;
    TW_TRACE(TS_VERBOSE, wxString::Format("Download target: %s", m_job->localPath));
    transferfiles::KeptFile kept;
    {
        // From here the command looks after the file it kept when paused.
        KeptRecordLock lock(m_curlInfo);
        kept = m_job->keptDownload;
        m_job->keptDownload = transferfiles::KeptFile();
    }
    if (!m_target.Prepare(m_job->getLocalPathBytes(),
                          ftpWorkerMsg::LocalPathToBytes(m_job->localRoot), kept)) {
        RefuseTarget();
        return false;
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdGet::WriteTargetCallback);
    LimitReceiveRate(m_curlInfo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(this));
    if (m_job->options.load() & FtpOptSetLocalTime)
        curl_easy_setopt(h, CURLOPT_FILETIME, 1L);

    const bool binary = mode == TransferBinary;
    if (binary && m_job->resumePos != 0) {
        const int64_t asked = m_job->resumePos;
        int64_t position = 0;
        if (!m_target.OpenToResume(asked, &position)) {
            RefuseTarget();
            return false;
        }
        m_job->resumePos = position;
        const long long at = static_cast<long long>(position);
        if (asked == -1)
            TW_TRACE(TS_VERBOSE, wxString::Format("GET opened \"%s\" in append mode, resuming ftp "
                                                  "from %lld, file position %lld",
                                                  m_job->localPath, at, at));
        else
            TW_TRACE(TS_VERBOSE,
                     wxString::Format("GET opened \"%s\" at file position %lld, resumed ftp from "
                                      "%lld",
                                      m_job->localPath, at, at));
        m_job->bytesDone = 0;
    }

    m_bound.Take(binary && m_job->resumePos > 0 ? m_job->resumePos : 0, m_job->listedSize, !binary,
                 m_curlInfo->m_limits.maxDownloadBytes, m_target.FreeBytes());
    m_announcedSizeSeen = false;
    // A size known beforehand that cannot fit: nothing is asked for.
    const int64_t known = m_job->listedSize >= 0 ? m_job->listedSize
                          : m_job->fileSize > 0  ? static_cast<int64_t>(m_job->fileSize.GetValue())
                                                 : -1;
    if (binary && m_bound.Refuses(known)) {
        ReportOverBound();
        FinishTarget(binary);
        return false;
    }
    m_job->startTime = wxDateTime::UNow();
    curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE,
                     static_cast<curl_off_t>(binary ? m_job->resumePos : 0));
    m_result = PerformRequest();
    if (m_bound.passed() != DownloadBound::Kind::None && m_result == CURLE_WRITE_ERROR)
        ReportOverBound();
    FinishTarget(binary);
    if (m_result != CURLE_OK && m_result != CURLE_ABORTED_BY_CALLBACK) {
        TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu.", m_result,
                                              m_job->jobNumber));
        HeaderLogDump();
    }
    if (m_result == CURLE_OK && (m_job->options.load() & FtpOptSetLocalTime))
        SetModTime();
    return m_result == CURLE_OK;
}

void ftpWorkerCmdGet::FinishTarget(bool binary)
{
    if (m_result == CURLE_OK) {
        // An empty remote file sends no data: its local file is made here.
        if (!m_target.IsOpen() && !m_target.OpenFresh()) {
            RefuseTarget();
            return;
        }
        if (!m_target.Commit()) {
            m_result = CURLE_WRITE_ERROR;
            const transferfiles::Problem problem = m_target.problem();
            m_failureText = targetProblemText(problem == transferfiles::Problem::None
                                                  ? transferfiles::Problem::CannotReplace
                                                  : problem,
                                              m_job->localPath, m_result);
            m_noRetry = true;
            TW_TRACE(TS_ERROR, wxString::Format("Job %zu: the download could not replace %s.",
                                                m_job->jobNumber, m_job->localPath));
        }
        return;
    }
    if (m_result == CURLE_WRITE_ERROR && m_target.problem() != transferfiles::Problem::None)
        m_failureText = targetProblemText(m_target.problem(), m_job->localPath, m_result);
    if (m_bound.passed() != DownloadBound::Kind::None) {
        // More than the file may hold: nothing of it is worth keeping.
        m_target.Discard();
        return;
    }

    if (m_result != CURLE_ABORTED_BY_CALLBACK && m_job->state.load() != StatePaused) {
        // A failure: a second try starts from the beginning, so what this
        // one wrote is worth nothing.
        m_target.Discard();
        return;
    }
    // Paused: the bytes are kept for the resume, and the job remembers which
    // file holds them, unless the engine cancelled it meanwhile (it looks at
    // the record under the same lock).
    KeptRecordLock lock(m_curlInfo);
    if (m_job->state.load() != StatePaused) {
        m_target.Discard();
        return;
    }
    // Only what this request wrote is known to belong to this file.
    const bool wrote = m_target.IsOpen();
    m_target.Keep();
    const int64_t kept = m_target.TemporarySize();
    m_job->keptDownload = m_target.Kept();
    if (wrote && binary && kept > 0)
        m_job->resumePos = kept;
    TW_TRACE(TS_MESSAGE,
             wxString::Format("Job %zu stopped while paused; its temporary file keeps %lld "
                              "bytes for the resume.",
                              m_job->jobNumber, static_cast<long long>(wrote ? kept : 0)));
}

bool ftpWorkerCmdGet::GetFeedback()
{
    if (m_result == CURLE_OK && m_curlInfo->HasHandle() && m_job) {
        curl_off_t speed = 0, size = 0;
        curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SPEED_DOWNLOAD_T, &speed);
        curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SIZE_DOWNLOAD_T, &size);
        m_job->speed = static_cast<double>(speed);
        m_job->sizeTransferred = static_cast<double>(size);
    }
    return ftpWorkerCmdBase::GetFeedback();
}

void ftpWorkerCmdGet::JobLeft()
{
    if (!m_job)
        return;
    // Called under the engine's lock.
    const StateType state = m_job->state.load();
    if (state == StateFailed || state == StateCancelled) {
        m_target.Discard();
        transferfiles::DownloadTarget::RemoveKept(m_job->keptDownload);
        m_job->keptDownload = transferfiles::KeptFile();
    }
}

void ftpWorkerCmdGet::SetModTime()
{
    curl_off_t remote = -1;
    curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_FILETIME_T, &remote);
    if (remote == -1)
        return;
    const wxDateTime time(static_cast<time_t>(remote));
    TW_TRACE(TS_VERBOSE,
             wxString::Format("Update timestamp in job %zu (get): remote=%s UTC, server "
                              "timezone=%d, local time=%s",
                              m_job->jobNumber, time.Format("%c", wxDateTime::UTC),
                              m_job->serverTimeZone, time.Format("%c", wxDateTime::Local)));
}
