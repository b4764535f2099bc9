// The end of a request: whether a failure may be tried again, the server's
// replies, and the job's final state and user text.

#include "SecretRedaction.h"
#include "TransferTasks.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/intl.h>

#include <cstring>

namespace {

double microsToSeconds(curl_off_t micros)
{
    return static_cast<double>(micros) / 1e6;
}

} // namespace

using cmdbase::fromCurlText;

bool ftpWorkerCmdBase::IsConnectionError(int resultCode)
{
    switch (resultCode) {
    case CURLE_OK:
    case CURLE_FAILED_INIT:
    case CURLE_QUOTE_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:  // the user's cancel (or the end of the thread)
    case -1:                         // the data could not be converted
    case CURLE_UNSUPPORTED_PROTOCOL: // a scheme the job may not use
    case CURLE_URL_MALFORMAT:
    case CURLE_HTTP_RETURNED_ERROR:      // the server answered with an error status
    case CURLE_WRITE_ERROR:              // local file
    case CURLE_READ_ERROR:               // local file
    case CURLE_PEER_FAILED_VERIFICATION: // the certificate is not trusted
    case CURLE_FILESIZE_EXCEEDED:        // the reply is too large
        return false;
    default:
        return true;
    }
}

wxString FtpReplies::Redacted(const wxString& text) const
{
    return secrets::Redact(text, secret);
}

int ftpWorkerCmdBase::GetFtpErrorCodeFromHeaders(wxString* text)
{
    for (const auto& [code, reply] : m_replies) {
        if (code < 400)
            continue;
        if (text)
            *text =
                m_replies.Redacted(wxString::Format("[%d] %s", code, wxString(reply).Trim(true)));
        return code;
    }
    return -1;
}

void ftpWorkerCmdBase::HeaderLogDump()
{
    if (m_replies.empty()) {
        TW_TRACE(TS_WARNING, "No FTP headers in buffer.");
        return;
    }
    wxString dump = "\n";
    for (const auto& [code, reply] : m_replies) {
        // Masked while its lines are still apart: a secret the server wrote
        // over two of them is found across the line end, not across the
        // blank that joins them here.
        wxString line = m_replies.Redacted(reply);
        line.Replace("\r\n", " ");
        dump += wxString::Format("%d  %s\n", code, line);
    }
    TW_TRACE(TS_MESSAGE, m_replies.Redacted(dump));
}

// ---------------------------------------------------------------------------
// Feedback

void ftpWorkerCmdBase::DeferConnectionFailure()
{
    m_deferConnectionFailure = true;
}

bool ftpWorkerCmdBase::FailDeferred()
{
    if (!m_deferredFailure || !m_job)
        return false;
    m_deferredFailure = false;
    // The user's pause or cancel, come meanwhile, wins over the failure.
    const StateType state = m_job->state.load();
    if (state == StatePaused || state >= StateCompleted)
        return true;
    m_job->text = m_deferredText;
    m_job->setState(StateFailed);
    return true;
}

void ftpWorkerCmdBase::JobLeft() {}

bool ftpWorkerCmdBase::GetFeedback()
{
    if (MustEnd())
        return false;
    if (!m_job)
        return true;
    ftpWorkerMsg* job = m_job;
    // The user's cancel is what ended the job, whatever libcurl ran into
    // first (a time-out while connecting, a read error).
    if (m_result != CURLE_OK && job->state.load() == StateCancelled)
        m_result = CURLE_ABORTED_BY_CALLBACK;
    // A job the command failed itself keeps the code of the cause it was
    // given with its text.
    if (m_result != CURLE_ABORTED_BY_CALLBACK || m_causeCode == 0 ||
        job->state.load() != StateFailed)
        job->resultCode = m_result;
    job->elapsedMs = (wxDateTime::UNow() - job->startTime).GetMilliseconds().GetValue();

    CURL* h = m_curlInfo->Handle();
    curl_certinfo* certificates = nullptr;
    if (h && curl_easy_getinfo(h, CURLINFO_CERTINFO, &certificates) == CURLE_OK && certificates &&
        certificates->num_of_certs > 0) {
        TW_TRACE(TS_VERBOSE,
                 wxString::Format("Security Certificates found: %d", certificates->num_of_certs));
        for (int i = 0; i < certificates->num_of_certs; ++i)
            for (curl_slist* line = certificates->certinfo[i]; line; line = line->next)
                job->certInfo += wxString::FromUTF8(line->data) + "\t";
    }

    // libcurl's error line and the server's replies may repeat the password.
    const wxString additional = m_replies.Redacted(
        fromCurlText(m_errorBuffer, strnlen(m_errorBuffer, sizeof m_errorBuffer)));
    const StateType present = job->state.load();
    // A transfer the engine paused or cancelled may also end with a time-out
    // or a read error; it keeps the state the engine gave it.
    const bool stopped =
        m_result != CURLE_OK && (present == StatePaused || present == StateCancelled);

    if (m_result == CURLE_OK) {
        curl_off_t dns = 0, connect = 0, preTransfer = 0, startTransfer = 0, total = 0;
        if (h) {
            curl_easy_getinfo(h, CURLINFO_NAMELOOKUP_TIME_T, &dns);
            curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connect);
            curl_easy_getinfo(h, CURLINFO_PRETRANSFER_TIME_T, &preTransfer);
            curl_easy_getinfo(h, CURLINFO_STARTTRANSFER_TIME_T, &startTransfer);
            curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &total);
        }
        TW_TRACE(
            TS_MESSAGE,
            wxString::Format(
                "Job %zu statistics: dns %.3fs, connect %.3fs, pre_transfer %.3fs, start_transfer "
                "%.3fs, total %.3fs, bytes %f",
                job->jobNumber, microsToSeconds(dns), microsToSeconds(connect),
                microsToSeconds(preTransfer), microsToSeconds(startTransfer),
                microsToSeconds(total), job->bytesTotal.load()));
        job->setState(StateCompleted);
    } else if (m_result == CURLE_ABORTED_BY_CALLBACK || stopped) {
        if (m_result == CURLE_ABORTED_BY_CALLBACK)
            TW_TRACE(TS_MESSAGE, "Aborted by callback");
        else
            TW_TRACE(TS_MESSAGE,
                     wxString::Format("Job %zu was stopped (code %d) in state %d", job->jobNumber,
                                      m_result, static_cast<int>(present)));
        // Uploads over HTTP and HTTPS are never followed by a delete request.
        if (job->state.load() == StateCancelled)
            RemoveCancelledUpload();
        job->setState(job->state.load());
    } else if (m_result == CURLE_PEER_FAILED_VERIFICATION) {
        // An SFTP host key that was refused names the host and the keys.
        job->text = m_replies.Redacted(
            m_failureText.empty() ? FtpWorkerEngine::ErrorMessage(m_result) : m_failureText);
        job->setState(StateFailed);
    } else if (m_result == -1) {
        // A command that failed for a reason of its own (the listing hint
        // of a server without hidden-file listings) keeps its text.
        if (!m_failureText.empty())
            job->text = m_replies.Redacted(m_failureText);
        else
            job->text = _("Internal error, failed to convert the data to a format that the server "
                          "is able to process. "
                          "May be the file or text contains unexpected characters.");
        // Nothing else would ever end the job.
        job->setState(StateFailed);
    } else {
        bool general = true;
        if (m_result == CURLE_FTP_COULDNT_RETR_FILE) {
            auto denied = m_replies.find(550);
            if ((job->options.load() & FtpOptShowHidden) && denied != m_replies.end() &&
                denied->second.find("-a") != wxString::npos) {
                job->text = _("Server does not recognize the command to list hidden files. Retry "
                              "the command without "
                              "the option to include hidden files.");
            } else {
                const size_t slash = job->remoteUrl.rfind('/');
                const wxString name =
                    slash == wxString::npos ? job->remoteUrl : job->remoteUrl.Mid(slash + 1);
                if (name.StartsWith(".")) {
                    TW_TRACE(
                        TS_WARNING,
                        wxString::Format("FTP transfer failed for job %zu with code %d, may be the "
                                         "server does not allow downloads of hidden files.",
                                         job->jobNumber, m_result));
                    job->text = FtpWorkerEngine::ErrorMessage(m_result);
                    job->setState(StateSkipped);
                    general = false;
                }
            }
        }
        if (general) {
            TW_TRACE(TS_ERROR,
                     wxString::Format("Transfer failed for job %zu on url %s with code %d - ",
                                      job->jobNumber, GetEffectiveCurlUrl(), m_result) +
                         "\"" + additional + "\"");
            wxString text = job->text;
            if (!m_failureText.empty()) {
                text = m_failureText;
                if (!m_serverReply.empty())
                    text += wxString::Format(_("\n Server has replied: %s."), m_serverReply);
                text += m_failureNote;
            } else if (text.empty() || TransferTaskOf(job->task).textIsContent) {
                text = FtpWorkerEngine::ErrorMessage(m_result);
                if (!additional.empty())
                    text += wxString::Format(_(" Additional information: %s."), additional);
                wxString reply;
                if (GetFtpErrorCodeFromHeaders(&reply) != -1)
                    text += wxString::Format(_("\n Server has replied: %s."), reply);
                if (!m_serverReply.empty())
                    text += wxString::Format(_("\n Server has replied: %s."), m_serverReply);
                text += m_failureNote;
            }
            text = m_replies.Redacted(text);
            if (m_deferConnectionFailure && !m_noRetry && m_result != CURLE_LOGIN_DENIED &&
                IsConnectionError(m_result)) {
                // The worker may try the job once more: it is announced
                // failed, with this text, only once that is decided.
                m_deferredFailure = true;
                m_deferredText = text;
            } else {
                job->text = text;
                job->setState(StateFailed);
            }
        }
    }
    return true;
}
