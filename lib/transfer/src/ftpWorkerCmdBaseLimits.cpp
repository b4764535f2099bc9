// What a command's request may not do: take too long at too slow a pace,
// keep more of a reply than the memory limit, or name a target outside its
// folder.

#include "TransferTrace.h"
#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/intl.h>

using cmdbase::toUtf8;

bool ftpWorkerCmdBase::OutOfPace(curl_off_t moved)
{
    if (!m_pace.running || m_transferPaused)
        return false;
    const double active = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                        m_pace.start - m_pace.paused)
                              .count();
    if (m_overallLimitSec > 0 && active > static_cast<double>(m_overallLimitSec)) {
        m_pace.verdict = PaceVerdict::TooLong;
        return true;
    }
    const FtpTransferLimits& limits = m_curlInfo->m_limits;
    if (limits.averageWindowSec <= 0 || limits.minAverageBytesPerSec <= 0)
        return false;
    // libcurl counts again from 0 for a second request (a redirect, a
    // second try): the window starts over with it.
    if (m_pace.restart || m_pace.samples.empty() || moved < m_pace.samples.back().moved) {
        m_pace.samples.clear();
        m_pace.samples.push_back({active, moved});
        m_pace.restart = false;
        return false;
    }
    if (active - m_pace.samples.back().active >= 0.25)
        m_pace.samples.push_back({active, moved});
    const double window = static_cast<double>(limits.averageWindowSec);
    while (m_pace.samples.size() >= 2 && m_pace.samples[1].active <= active - window)
        m_pace.samples.pop_front();
    // Over every stretch of a whole window the request has to move the
    // average's worth: a server that sends or takes a byte now and then
    // (enough for libcurl's low-speed check) cannot hold the worker.
    const PaceSample& first = m_pace.samples.front();
    if (first.active <= active - window &&
        moved - first.moved <
            static_cast<curl_off_t>(limits.minAverageBytesPerSec) * limits.averageWindowSec) {
        m_pace.verdict = PaceVerdict::TooSlow;
        return true;
    }
    return false;
}

CURLcode ftpWorkerCmdBase::PerformRequest()
{
    m_pace = PaceWatch();
    m_pace.running = true;
    m_pace.start = std::chrono::steady_clock::now();
    CURLcode result = m_curlInfo->Perform();
    m_pace.running = false;
    if (result == CURLE_OK)
        WaitForResume();

    const FtpTransferLimits& limits = m_curlInfo->m_limits;
    if (result == CURLE_ABORTED_BY_CALLBACK && m_pace.verdict != PaceVerdict::Fine) {
        const wxString reason =
            m_pace.verdict == PaceVerdict::TooLong
                ? wxString::Format(_("the request took longer than %ld seconds"), m_overallLimitSec)
                : wxString::Format(
                      _("less than %s moved in %ld seconds"),
                      twFormat::bytesToString(static_cast<double>(limits.minAverageBytesPerSec) *
                                                  static_cast<double>(limits.averageWindowSec),
                                              0),
                      limits.averageWindowSec);
        TW_TRACE(TS_WARNING, wxString::Format("Request of job %zu stopped: %s.",
                                              m_job ? m_job->jobNumber : 0, reason));
        result = CURLE_OPERATION_TIMEDOUT;
        m_failureText = FtpWorkerEngine::ErrorMessage(result) +
                        wxString::Format(_(" Additional information: %s."), reason);
        // The server's pace is the problem, not the connection.
        m_noRetry = true;
    } else if (result == CURLE_WRITE_ERROR && m_job && m_job->memory && m_job->memory->overLimit) {
        TW_TRACE(TS_WARNING, wxString::Format("Reply of job %zu is larger than %zu bytes.",
                                              m_job->jobNumber, m_job->memory->limit));
        m_job->memory->Free();
        result = CURLE_FILESIZE_EXCEEDED;
        m_failureText = wxString::Format(
            _("The server's reply is larger than %s, more than is kept in memory; the "
              "transfer was stopped. [%d]"),
            twFormat::bytesToString(static_cast<double>(m_job->memory->limit), 0),
            static_cast<int>(result));
        m_noRetry = true;
    }
    return result;
}

bool ftpWorkerCmdBase::RefuseDotSegments()
{
    // Servers decode escapes before they resolve a path, an escaped "/" or
    // "." too ("..%2Fx" is "../x" to nginx): the name is looked at decoded.
    const std::string decoded = cmdbase::percentDecoded(toUtf8(m_job->remoteName));
    size_t start = 0;
    for (;;) {
        const size_t end = decoded.find_first_of("/\\", start);
        const std::string segment =
            decoded.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment == "." || segment == "..") {
            TW_TRACE(TS_ERROR, wxString::Format("Job %zu: remote name \"%s\" refused.",
                                                m_job->jobNumber, m_job->remoteName));
            m_result = CURLE_URL_MALFORMAT;
            m_failureText = wxString::Format(
                _("The name \"%s\" is refused: \".\" and \"..\" may not be used as "
                  "folder names in it, so that nothing lands outside the target folder. "
                  "[%d]"),
                m_job->remoteName, static_cast<int>(m_result));
            m_noRetry = true;
            return true;
        }
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}
