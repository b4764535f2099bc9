/*
 * Prepares a libcurl session for one job, supplies the steps that transfer commands share, and
 * turns the result into the job's state and text. AutoExec sets the order: Init sets the options,
 * Exec readies the replies and the quote list, GetFeedback reports, CleanUp resets the session.
 * The outcome travels in m_result, m_errorBuffer and m_replies, so the feedback has to come before
 * the clean-up. The engine may pause or cancel the job from outside at any moment, which is why
 * the job's state is read afresh at each decision.
 */
#include "ftpWorkerCmdBase.h"

#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"

#include "AutoTransferModeManager.h"
#include "ftpWorkerThreadPool.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/thread.h>

namespace {

const char* const kDefaultUserAgent = "Tarnwick-Agent/1.0";
const char* const kCertificateBundle = "cacert.pem";

wxString executableFolder()
{
    // Worked out on the first call and kept; the initialisation of a local static runs once even
    // when several workers arrive together. An unreadable link gives an empty folder.
    static const wxString folder = [] {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? wxString() : wxString::FromUTF8(exe.parent_path().string());
    }();
    return folder;
}

double microsToSeconds(curl_off_t micros)
{
    // libcurl's _T timers count whole microseconds: 1500000 becomes 1.5.
    return static_cast<double>(micros) / 1e6;
}

// Moves a running job on to a new state unless the engine has paused or
// cancelled it meanwhile (or it is already finished): a worker must never
// undo what the engine decided.
void advanceState(ftpWorkerMsg* job, StateType next)
{
    StateType current = job->state.load();
    for (;;) {
        if (current == StatePaused || current >= StateCompleted)
            return;
        // A failed exchange loads the present state into current, and the loop tests it again. If
        // the engine pauses the job between the load and the exchange, the next pass sees
        // StatePaused and leaves it alone.
        if (job->state.compare_exchange_weak(current, next))
            break;
    }
    // Sent even when next equals the old state; the repeated progress reports of
    // ProgressUpdateNotifier depend on that.
    job->sendEvent();
}

} // namespace

using cmdbase::fromCurlText;
using cmdbase::isHttpScheme;
using cmdbase::toUtf8;

// ---------------------------------------------------------------------------
// FtpFile, UploadBuffer, FtpCurlCommands

FtpFile::~FtpFile()
{
    if (m_file.IsOpened())
        m_file.Close();
}

UploadBuffer::~UploadBuffer() = default;

// Converts the text to the bytes that go up: UTF-8 if the job asks for it, the C library's locale
// encoding otherwise. An empty text is a valid empty upload; a text that is not empty but yields
// no bytes counts as a failed conversion and returns false.
bool UploadBuffer::setBuffer(const wxString& text, ftpWorkerMsg* job)
{
    m_job = job;
    if (job && (job->options.load() & FtpOptUtf8)) {
        m_bytes = toUtf8(text);
        if (m_bytes.empty() && !text.empty())
            return false;
    } else {
        const wxCharBuffer bytes = text.mb_str(wxConvLibc);
        m_bytes.assign(bytes.data() ? bytes.data() : "", bytes.length());
        // A text the locale cannot write would otherwise go up as nothing.
        if (m_bytes.empty() && !text.empty())
            return false;
    }
    Rewind();
    return true;
}

// The read position points into m_bytes, so any change to m_bytes must be followed by a call of
// this.
void UploadBuffer::Rewind()
{
    m_readPos = m_bytes.data();
    m_bytesLeft = m_bytes.size();
}

bool FtpCurlCommands::HasSwitch(const wxString& switches, const wxString& sw)
{
    // Finds sw anywhere in the text, with no regard to word ends: a switch whose name is contained
    // in a longer one is found there too.
    return !switches.empty() && switches.find(sw) != wxString::npos;
}

// ---------------------------------------------------------------------------
// ftpWorkerCmdBase: life cycle

ftpWorkerCmdBase::ftpWorkerCmdBase(FtpCurlInfo* curlInfo) : m_curlInfo(curlInfo)
{
}

ftpWorkerCmdBase::~ftpWorkerCmdBase()
{
    // Covers the paths on which AutoExec returns early. The session is used here, so it must
    // outlive the command.
    CleanUp();
}

// Sets every option a request of this job starts from. A null job leaves m_job as it was, so a
// later call without a job configures the session for the same job again. Returns false only when
// the SFTP home folder had to be looked up and the look-up failed; the job is then already marked
// as failed.
bool ftpWorkerCmdBase::Init(ftpWorkerMsg* job, cbMustEnd mustEnd, void* threadData, const std::string& userAgent)
{
    m_threadData = threadData;
    m_mustEnd = mustEnd;
    // Options stay on a libcurl handle from one request to the next, so what an earlier command
    // set has to go first.
    if (m_curlInfo->HasHandle() && !m_curlInfo->IsClean())
        m_curlInfo->Reset();

    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.empty() ? kDefaultUserAgent : userAgent.c_str());
    // libcurl keeps the pointer and writes there only when it has something to say. Emptying the
    // buffer keeps an old message out of the feedback.
    m_errorBuffer[0] = '\0';
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_errorBuffer);
    // Without this libcurl would never call the progress callback set below.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &ftpWorkerCmdBase::ProgressCallback);
    curl_easy_setopt(h, CURLOPT_FTP_RESPONSE_TIMEOUT, 60L);
    // No request may wait for ever on a silent server.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, m_curlInfo->m_limits.connectTimeoutSec);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, m_curlInfo->m_limits.lowSpeedBytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, m_curlInfo->m_limits.lowSpeedTimeSec);

    // Exec calls the builder chosen here; the SFTP case below replaces it.
    m_quoteBuilder = &ftpWorkerCmdBase::BuildQuoteCommand;
    if (job) {
        m_job = job;
        advanceState(job, StateStarted);
    }

    // Certificate checks can be turned off by the job's option or by its switches; either one is
    // enough.
    bool insecure = m_job && (m_job->options.load() & FtpOptInsecure);
    if (m_job && !m_job->switches.empty()) {
        m_switches = m_job->switches;
        // With both switches present digest wins, because it is looked for first; with neither,
        // libcurl picks from what the server offers.
        long auth = CURLAUTH_ANY;
        if (HasSwitch(m_switches, "--digest"))
            auth = CURLAUTH_DIGEST;
        else if (HasSwitch(m_switches, "--basic"))
            auth = CURLAUTH_BASIC;
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, auth);
        if (HasSwitch(m_switches, "--head"))
            curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        if (HasSwitch(m_switches, "--insecure"))
            insecure = true;
        if (HasSwitch(m_switches, "--ignore-content-length"))
            curl_easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    }
    // Passive data connections over IPv4 then use PASV at once instead of trying EPSV first.
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 0L);

    const EFtpWorkerProtocols protocol = m_job ? m_job->protocol : ProtocolFtp;
    if (insecure) {
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        // A missing bundle is only logged: verification stays on and libcurl falls back on its
        // built-in certificate location.
        if (m_job && protocol != ProtocolFtp && protocol != ProtocolHttp) {
            const wxString bundle = wxFileName(executableFolder(), kCertificateBundle).GetFullPath();
            if (wxFileName::FileExists(bundle))
                curl_easy_setopt(h, CURLOPT_CAINFO, toUtf8(bundle).c_str());
            else
                TW_TRACE(TS_ERROR, wxString::Format("CA Certificate bundle not found at: %s", bundle));
        }
    }

    if (m_job) {
        switch (protocol) {
        case ProtocolSftp: {
            curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_ANY));
            curl_easy_setopt(h, CURLOPT_CERTINFO, 1L);
            m_quoteBuilder = &ftpWorkerCmdBase::BuildQuoteCommandSFTP;
            // The path part: after the credentials (up to the last "@") or
            // the scheme, then after the first "/".
            const wxString& url = m_job->remoteUrl;
            size_t start = url.rfind('@');
            if (start != wxString::npos) {
                ++start;
            } else {
                const size_t scheme = url.find("://");
                start = scheme == wxString::npos ? 0 : scheme + 3;
            }
            const size_t slash = url.find('/', start);
            m_remotePath = "/" + (slash == wxString::npos ? wxString() : url.Mid(slash + 1));
            if (m_remotePath.find('~') != wxString::npos) {
                // This sends a request of its own in the middle of Init, so it relies on the
                // time-outs, certificate and SSH options set above. It leaves its result in
                // m_result.
                m_homePath = GetPwdTilde();
                if (m_result != 0) {
                    m_job->setState(StateFailed);
                    return false;
                }
                // An empty home path means the server's answer held no usable folder; the "~" then
                // stays in the path as it is.
                if (!m_homePath.empty())
                    m_remotePath.Replace("~", m_homePath);
            }
            break;
        }
        case ProtocolFtpsSsl:
            // CURLUSESSL_ALL makes the request fail if the server refuses encryption; a weaker
            // level could go on in plain text.
            curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_SSL));
            curl_easy_setopt(h, CURLOPT_CERTINFO, 1L);
            break;
        case ProtocolFtpsTls:
            curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
            curl_easy_setopt(h, CURLOPT_CERTINFO, 1L);
            break;
        case ProtocolHttp:
        case ProtocolHttps:
            curl_easy_setopt(h, CURLOPT_MAXREDIRS, 50L);
            break;
        default:
            break;
        }
        ApplyAllowedSchemes();
        // libcurl copies string options, so the temporary may end with this statement. An empty
        // string switches proxies off, even one named in the environment.
        curl_easy_setopt(h, CURLOPT_PROXY, toUtf8(m_job->proxy).c_str());
    } else {
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    }

    const bool passive = m_job && (m_job->options.load() & FtpOptPassive);
    // A null FTPPORT means passive mode; "-" means active mode on the machine's default address.
    // Without a job the mode is active.
    curl_easy_setopt(h, CURLOPT_FTPPORT, passive ? static_cast<const char*>(nullptr) : "-");

    m_initialized = true;
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    return true;
}

void ftpWorkerCmdBase::ApplyAllowedSchemes()
{
    // A job speaks its own protocol only: a server's redirect must not turn
    // an upload into a write to a local file or any other scheme.
    const char* schemes = nullptr;
    switch (m_job->protocol) {
    // Explicit FTPS starts on a plain "ftp" address and is encrypted through CURLOPT_USE_SSL, so
    // all three share this scheme. Only the implicit kind uses "ftps".
    case ProtocolFtp:
    case ProtocolFtpsSsl:
    case ProtocolFtpsTls:
        schemes = "ftp";
        break;
    case ProtocolSftp:
        schemes = "sftp";
        break;
    case ProtocolFtpsImplicit:
        schemes = "ftps";
        break;
    case ProtocolHttps:
        schemes = "https";
        break;
    case ProtocolHttp:
    case ProtocolZentra:
        schemes = "http,https";
        break;
    }
    // A protocol without a case above keeps libcurl's own limits.
    if (!schemes)
        return;
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, schemes);
    // A redirect never leaves an encrypted connection for a plain one.
    const bool startsEncrypted = m_job->remoteUrl.Left(6).Lower() == "https:";
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, startsEncrypted && isHttpScheme(schemes) ? "https" : schemes);
}

// Runs the command from start to end. True means there is nothing to try again: either Exec
// succeeded or the failure was marked with m_noRetry. False means that Init or Exec failed or that
// the thread has to end.
bool ftpWorkerCmdBase::AutoExec(ftpWorkerMsg* job, cbMustEnd mustEnd, void* threadData, const std::string& userAgent)
{
    if (!Init(job, mustEnd, threadData, userAgent))
        return false;
    // A failure that must not be tried again reports itself as handled.
    const bool result = Exec() || m_noRetry;
    // When the thread must end, the job gets no feedback; the session is cleaned up by the
    // destructor.
    if (m_threadData && m_mustEnd && m_mustEnd(m_threadData))
        return false;
    // Feedback needs the handle's timings and m_replies, and CleanUp throws both away.
    GetFeedback();
    CleanUp();
    return result;
}

// Tells trouble with the connection from failures that lie elsewhere. Every code not listed counts
// as a connection error, CURLE_COULDNT_CONNECT and CURLE_OPERATION_TIMEDOUT among them, so a new
// kind of failure that has nothing to do with the connection needs a case here.
bool ftpWorkerCmdBase::IsConnectionError(int resultCode)
{
    switch (resultCode) {
    case CURLE_OK:
    case CURLE_FAILED_INIT:
    case CURLE_QUOTE_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:       // the user's cancel (or the end of the thread)
    case -1:                              // the data could not be converted
    case CURLE_UNSUPPORTED_PROTOCOL:      // a scheme the job may not use
    case CURLE_URL_MALFORMAT:
    case CURLE_HTTP_RETURNED_ERROR:       // the server answered with an error status
    case CURLE_WRITE_ERROR:               // local file
    case CURLE_READ_ERROR:                // local file
    case CURLE_PEER_FAILED_VERIFICATION:  // the certificate is not trusted
    case CURLE_FILESIZE_EXCEEDED:         // the reply is too large
        return false;
    default:
        return true;
    }
}

// Only prepares the request: it starts no transfer and leaves m_result untouched.
bool ftpWorkerCmdBase::Exec()
{
    if (m_curlInfo->IsClean())
        Init(nullptr, nullptr, nullptr, std::string());
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ftpWorkerCmdBase::WriteHeaderCallback);
    // The header callback receives the address of m_replies, so the container must stay in place
    // while a transfer runs.
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &m_replies);
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, GetTransferMode() == TransferAscii ? 1L : 0L);
    m_replies.clear();
    if (m_quoteBuilder) {
        // A repeated Exec would otherwise add its commands behind those of the run before and send
        // them twice. Freeing a null list does nothing.
        curl_slist_free_all(m_quoteList);
        m_quoteList = nullptr;
        (this->*m_quoteBuilder)();
    }
    return true;
}

void ftpWorkerCmdBase::BuildQuoteCommandSFTP()
{
    // SFTP shares the plain builder unless a command supplies its own; the plain one here adds no
    // commands.
    BuildQuoteCommand();
}

void ftpWorkerCmdBase::BuildQuoteCommand()
{
}

// Can run twice in a row, as it does after a full AutoExec followed by the destructor: the file is
// closed only if open and the list pointer is null after the first time.
void ftpWorkerCmdBase::CleanUp()
{
    // The session is reset before the quote list is freed, because libcurl holds a pointer to such
    // a list and not a copy.
    m_curlInfo->Reset();
    m_replies.clear();
    if (m_localFile.m_file.IsOpened())
        m_localFile.m_file.Close();
    curl_slist_free_all(m_quoteList);
    m_quoteList = nullptr;
    m_transferPaused = false;
}

bool ftpWorkerCmdBase::MustEnd()
{
    // False when either the thread data or the callback is missing: such a command is never asked
    // to stop this way.
    return m_threadData && m_mustEnd && m_mustEnd(m_threadData);
}

// ---------------------------------------------------------------------------
// Helpers

ETransferType ftpWorkerCmdBase::GetTransferMode()
{
    if (!m_job)
        return TransferAscii;
    switch (m_job->task) {
    case TaskGetFile:
    case TaskGetBuffer:
    case TaskGetStream:
    case TaskGetZipStream:
        if (m_job->transferType == TransferAuto) {
            const size_t slash = m_job->remoteUrl.rfind('/');
            const wxString name = slash == wxString::npos ? m_job->remoteUrl : m_job->remoteUrl.Mid(slash + 1);
            m_job->transferType = name.empty()
                                      ? TransferBinary
                                      : CAutoTransferModeManager::GetInstance()->GetTransferMode(name, false);
            TW_TRACE(TS_MESSAGE, wxString::Format("Switch transfer mode from AUTO to %d for job %zu",
                                                  static_cast<int>(m_job->transferType), m_job->jobNumber));
        }
        return m_job->transferType;
    case TaskPutFile:
    case TaskPutBuffer:
        if (m_job->transferType == TransferAuto) {
            m_job->transferType = CAutoTransferModeManager::GetInstance()->GetTransferMode(m_job->remoteName, false);
            TW_TRACE(TS_MESSAGE, wxString::Format("Switched transfer mode from AUTO to %d for job %zu",
                                                  static_cast<int>(m_job->transferType), m_job->jobNumber));
        }
        return m_job->transferType;
    // Every other task, like a command without a job, uses text mode.
    default:
        return TransferAscii;
    }
}

// Asks the SFTP server which folder "~" stands for by sending "pwd" without transferring a file.
// The answer is taken from libcurl's verbose output, where the callback collects it in the marker.
// Returns the path without its outer slashes, or an empty string; only m_result tells a failed
// request from an answer without a path.
wxString ftpWorkerCmdBase::GetPwdTilde()
{
    m_quoteList = curl_slist_append(m_quoteList, "pwd");
    const wxString& remote = m_job ? m_job->remoteUrl : wxString();
    // Cuts the address before its first "~" and puts a single "~" back: ".../~/docs/a.txt" is
    // asked for as ".../~".
    const wxString url = BuildUrl(remote.Left(remote.find('~'))) + "~";

    if (m_curlInfo->IsClean())
        Init(nullptr, nullptr, nullptr, std::string());
    CURL* h = m_curlInfo->Handle();
    cmdbase::PwdMarker marker;
    marker.marker = "PWD";
    curl_easy_setopt(h, CURLOPT_URL, toUtf8(url).c_str());
    curl_easy_setopt(h, CURLOPT_QUOTE, m_quoteList);
    // No body is wanted; the quoted command alone does the work.
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    // libcurl calls the debug function only while verbose is on.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &ftpWorkerCmdBase::WriteVerboseCallback);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &marker);

    m_result = m_curlInfo->Perform();
    wxString home;
    if (m_result != CURLE_OK) {
        if (m_job) {
            TW_TRACE(TS_WARNING, wxString::Format("Curl error %d for job %zu: %s.", m_result, m_job->jobNumber,
                                                  m_job->text));
            // Init returns false after this, so AutoExec never reaches GetFeedback; the code and
            // text must be stored here.
            m_job->resultCode = m_result;
            m_job->text = fromCurlText(m_errorBuffer, strlen(m_errorBuffer));
        }
    } else if (!marker.captured.empty()) {
        const wxString reply = fromCurlText(marker.captured.data(), marker.captured.size());
        // Takes what lies between the first and the last slash: "/srv/data/" gives "srv/data". The
        // slashes before and after "~" in m_remotePath take the place of the two dropped here.
        // With fewer than two slashes the result stays empty.
        const size_t first = reply.find('/');
        const size_t last = reply.rfind('/');
        if (first != wxString::npos && last > first)
            home = reply.SubString(first + 1, last - 1);
    } else {
        TW_TRACE(TS_WARNING, "Could not find path associated with '~', some SFTP commands may not work.");
    }

    // The freed list must also be taken out of the handle, or the next request would read freed
    // memory. NOBODY has to go back as well, since it would suppress that request's data.
    curl_slist_free_all(m_quoteList);
    m_quoteList = nullptr;
    curl_easy_setopt(h, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
    // The marker goes with this call.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, static_cast<curl_debug_callback>(nullptr));
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, static_cast<void*>(nullptr));
    return home;
}

// Returns the first stored reply with a code of 400 or more, or -1 if there is none. The text is
// optional and is left alone when nothing is found; 550 with "No such file" becomes "[550] No such
// file".
int ftpWorkerCmdBase::GetFtpErrorCodeFromHeaders(wxString* text)
{
    for (const auto& [code, reply] : m_replies) {
        if (code < 400)
            continue;
        if (text)
            *text = wxString::Format("[%d] %s", code, wxString(reply).Trim(true));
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
    // The replies are changed in place: after a dump their line ends are spaces for later readers
    // too.
    for (auto& [code, reply] : m_replies) {
        reply.Replace("\r\n", " ");
        dump += wxString::Format("%d  %s\n", code, reply);
    }
    TW_TRACE(TS_MESSAGE, dump);
}

// Called while a transfer runs; false asks for it to be stopped. A paused job returns true,
// because a pause must keep the connection open. Needs a job.
bool ftpWorkerCmdBase::ProgressUpdateNotifier()
{
    const StateType state = m_job->state.load();
    if (state == StatePaused)
        return true;
    if (state == StateCancelled) {
        TW_TRACE(TS_MESSAGE, wxString::Format("Stop processing, because job %zu was set to KILLED.", m_job->jobNumber));
        return false;
    }
    const wxDateTime now = wxDateTime::UNow();
    // Limits the reports to about one in 300 ms. The first call finds the job in another state and
    // reports at once, so the change to StateTransferring is not delayed.
    const bool recent = state == StateTransferring && m_lastProgress.IsValid()
                        && (now - m_lastProgress).GetMilliseconds() < 300;
    if (!recent) {
        m_lastProgress = now;
        advanceState(m_job, StateTransferring);
    }
    if (m_threadData) {
        if (MustEnd())
            return false;
        // Gives other threads a turn between two pieces of work.
        wxThread::Yield();
    }
    return true;
}

void ftpWorkerCmdBase::FollowPause()
{
    // A paused job keeps its connection and its place on the worker; the
    // transfer stands still until the engine resumes or cancels the job.
    CURL* h = m_curlInfo->m_curl;
    if (!h)
        return;
    const bool paused = m_job->state.load() == StatePaused;
    // Compares the wanted state with the one libcurl is in, so each change is passed on once. If
    // the pause is refused, m_transferPaused stays false and the next call tries again.
    if (paused && !m_transferPaused) {
        if (curl_easy_pause(h, CURLPAUSE_ALL) == CURLE_OK) {
            m_transferPaused = true;
            m_pace.pausedSince = std::chrono::steady_clock::now();
        }
    } else if (!paused && m_transferPaused) {
        // The flag and the pace are settled before the transfer is resumed, because
        // curl_easy_pause may deliver held-back data to the callbacks before it returns.
        m_transferPaused = false;
        // The user's pause counts for neither limit; the pace is measured
        // afresh from here.
        m_pace.paused += std::chrono::steady_clock::now() - m_pace.pausedSince;
        m_pace.restart = true;
        curl_easy_pause(h, CURLPAUSE_CONT);
    }
}

// ---------------------------------------------------------------------------
// Feedback

namespace {

bool rewindBuffer(void* buffer)
{
    static_cast<UploadBuffer*>(buffer)->Rewind();
    return true;
}

} // namespace

// Makes the job's text the body of the upload. libcurl and the session keep the buffer's address,
// so the caller must keep the buffer alive until the transfer is over.
bool ftpWorkerCmdBase::UploadFromBuffer(UploadBuffer& buffer)
{
    if (!buffer.setBuffer(m_job->text, m_job)) {
        // No libcurl code has this value; GetFeedback turns it into the message about failed
        // conversion.
        m_result = -1;
        return false;
    }
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ftpWorkerCmdBase::ReadMemoryCallback);
    curl_easy_setopt(h, CURLOPT_READDATA, &buffer);
    // An authentication round or a redirect sends the body again.
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &ftpWorkerCmdBase::SeekMemoryCallback);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, &buffer);
    m_curlInfo->SetRewind(&rewindBuffer, &buffer);
    return true;
}

void ftpWorkerCmdBase::ReadUploadFeedback()
{
    if (!m_job || !m_curlInfo->HasHandle())
        return;
    // The zeros stand if libcurl cannot supply a value.
    curl_off_t speed = 0, size = 0;
    curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SPEED_UPLOAD_T, &speed);
    curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SIZE_UPLOAD_T, &size);
    m_job->speed = static_cast<double>(speed);
    m_job->sizeTransferred = static_cast<double>(size);
}

// Turns m_result into the job's final state, text and figures. Returns false only if the thread
// must end, in which case the job is left untouched; without a job there is nothing to report.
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
    job->resultCode = m_result;
    // Measured by the clock from startTime, so the time spent paused is included.
    job->elapsedMs = (wxDateTime::UNow() - job->startTime).GetMilliseconds().GetValue();

    CURL* h = m_curlInfo->Handle();
    curl_certinfo* certificates = nullptr;
    // Certificates are present only where Init asked for them with CURLOPT_CERTINFO. The list
    // belongs to the handle, so it is copied into the job and not freed.
    if (h && curl_easy_getinfo(h, CURLINFO_CERTINFO, &certificates) == CURLE_OK && certificates
        && certificates->num_of_certs > 0) {
        TW_TRACE(TS_VERBOSE, wxString::Format("Security Certificates found: %d", certificates->num_of_certs));
        for (int i = 0; i < certificates->num_of_certs; ++i)
            for (curl_slist* line = certificates->certinfo[i]; line; line = line->next)
                job->certInfo += wxString::FromUTF8(line->data) + "\t";
    }

    const wxString additional = fromCurlText(m_errorBuffer, strnlen(m_errorBuffer, sizeof m_errorBuffer));
    const StateType present = job->state.load();
    // A transfer the engine paused or cancelled may also end with a time-out
    // or a read error; it keeps the state the engine gave it.
    const bool stopped = m_result != CURLE_OK && (present == StatePaused || present == StateCancelled);

    if (m_result == CURLE_OK) {
        curl_off_t dns = 0, connect = 0, preTransfer = 0, startTransfer = 0, total = 0;
        if (h) {
            curl_easy_getinfo(h, CURLINFO_NAMELOOKUP_TIME_T, &dns);
            curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connect);
            curl_easy_getinfo(h, CURLINFO_PRETRANSFER_TIME_T, &preTransfer);
            curl_easy_getinfo(h, CURLINFO_STARTTRANSFER_TIME_T, &startTransfer);
            curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &total);
        }
        TW_TRACE(TS_MESSAGE,
                 wxString::Format("Job %zu statistics: dns %.3fs, connect %.3fs, pre_transfer %.3fs, start_transfer "
                                  "%.3fs, total %.3fs, bytes %f",
                                  job->jobNumber, microsToSeconds(dns), microsToSeconds(connect),
                                  microsToSeconds(preTransfer), microsToSeconds(startTransfer),
                                  microsToSeconds(total), job->bytesTotal.load()));
        job->setState(StateCompleted);
    } else if (m_result == CURLE_ABORTED_BY_CALLBACK || stopped) {
        if (m_result == CURLE_ABORTED_BY_CALLBACK)
            TW_TRACE(TS_MESSAGE, "Aborted by callback");
        else
            TW_TRACE(TS_MESSAGE, wxString::Format("Job %zu was stopped (code %d) in state %d", job->jobNumber,
                                                  m_result, static_cast<int>(present)));
        // Uploads over HTTP and HTTPS are never followed by a delete request.
        // Removing the partial file of a cancelled FTP or SFTP upload needs
        // the delete command.
        job->setState(job->state.load());
    } else if (m_result == CURLE_PEER_FAILED_VERIFICATION) {
        job->text = FtpWorkerEngine::ErrorMessage(m_result);
        job->setState(StateFailed);
    } else if (m_result == -1) {
        job->text = _("Internal error, failed to convert the data to a format that the server is able to process. "
                      "May be the file or text contains unexpected characters.");
        // Nothing else would ever end the job.
        job->setState(StateFailed);
    } else {
        // Becomes false when the job has already been given its final state as skipped, so that
        // the general part does not mark it as failed.
        bool general = true;
        if (m_result == CURLE_FTP_COULDNT_RETR_FILE) {
            auto denied = m_replies.find(550);
            // The server took the "-a" of the listing command for a file name. The text set here
            // is not empty, so the general part below keeps it unless the command has a failure
            // text of its own.
            if ((job->options.load() & FtpOptShowHidden) && denied != m_replies.end()
                && denied->second.find("-a") != wxString::npos) {
                job->text = _("Server does not recognize the command to list hidden files. Retry the command without "
                              "the option to include hidden files.");
            } else {
                const size_t slash = job->remoteUrl.rfind('/');
                const wxString name = slash == wxString::npos ? job->remoteUrl : job->remoteUrl.Mid(slash + 1);
                // A name such as ".profile" that cannot be fetched counts as skipped, not as
                // failed.
                if (name.StartsWith(".")) {
                    TW_TRACE(TS_WARNING, wxString::Format("FTP transfer failed for job %zu with code %d, may be the "
                                                          "server does not allow downloads of hidden files.",
                                                          job->jobNumber, m_result));
                    job->text = FtpWorkerEngine::ErrorMessage(m_result);
                    job->setState(StateSkipped);
                    general = false;
                }
            }
        }
        if (general) {
            TW_TRACE(TS_ERROR, wxString::Format("Transfer failed for job %zu on url %s with code %d - ", job->jobNumber,
                                                GetEffectiveCurlUrl(), m_result)
                                   + "\"" + additional + "\"");
            // The order of preference: the command's own explanation, then a text the job already
            // carries, then one put together from libcurl's message and the server's replies.
            if (!m_failureText.empty()) {
                job->text = m_failureText;
                if (!m_serverReply.empty())
                    job->text += wxString::Format(_("\n Server has replied: %s."), m_serverReply);
                job->text += m_failureNote;
            } else if (job->text.empty() || job->task == TaskPutBuffer) {
                job->text = FtpWorkerEngine::ErrorMessage(m_result);
                if (!additional.empty())
                    job->text += wxString::Format(_(" Additional information: %s."), additional);
                wxString reply;
                if (GetFtpErrorCodeFromHeaders(&reply) != -1)
                    job->text += wxString::Format(_("\n Server has replied: %s."), reply);
                if (!m_serverReply.empty())
                    job->text += wxString::Format(_("\n Server has replied: %s."), m_serverReply);
                job->text += m_failureNote;
            }
            // Set after the text is complete, so whoever reacts to the new state finds the full
            // explanation.
            job->setState(StateFailed);
        }
    }
    return true;
}
