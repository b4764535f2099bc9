#include "ftpWorkerCmdBase.h"

#include "TransferTrace.h"

#include "AutoTransferModeManager.h"
#include "ftpWorkerThreadPool.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/thread.h>

namespace {

const char* const kDefaultUserAgent = "Tarnwick-Agent/1.0";
const char* const kCertificateBundle = "cacert.pem";
const char kHexDigits[] = "0123456789ABCDEF";

// libcurl's global state is set up once, before the first handle.
void curlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void appendEscape(std::string& out, unsigned char c)
{
    out += '%';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0x0F];
}

std::string toUtf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// Bytes from libcurl (error texts, reply lines): UTF-8 when they are, else
// one character per byte.
wxString fromCurlText(const char* data, size_t length)
{
    wxString text = wxString::FromUTF8(data, length);
    if (text.empty() && length != 0)
        text = wxString(data, wxConvISO8859_1, length);
    return text;
}

std::string encodePathBytes(const std::string& in)
{
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (isUnreserved(c) || c == '/') {
            out += static_cast<char>(c);
        } else if (c == '%' && i + 2 < in.size() && isHexDigit(in[i + 1]) && isHexDigit(in[i + 2])) {
            // Already an escape: encoding it again would change the address.
            out.append(in, i, 3);
            i += 2;
        } else {
            appendEscape(out, c);
        }
    }
    return out;
}

// Where the authority (user information, host, port) of an address ends:
// at the first "/", "?" or "#" after "://". npos when there is no "://".
size_t authorityEnd(const wxString& address, size_t* schemeEnd)
{
    const size_t sep = address.find("://");
    if (schemeEnd)
        *schemeEnd = sep;
    if (sep == wxString::npos)
        return wxString::npos;
    const size_t end = address.find_first_of("/?#", sep + 3);
    return end == wxString::npos ? address.length() : end;
}

bool isHttpScheme(const wxString& address)
{
    return address.Left(4).Lower() == "http";
}

wxString executableFolder()
{
    static const wxString folder = [] {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? wxString() : wxString::FromUTF8(exe.parent_path().string());
    }();
    return folder;
}

double microsToSeconds(curl_off_t micros)
{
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
        if (job->state.compare_exchange_weak(current, next))
            break;
    }
    job->sendEvent();
}

// The marker record of one home-folder lookup.
struct PwdMarker {
    const char* marker = "";
    bool found = false;
    std::string captured;
};

} // namespace

// ---------------------------------------------------------------------------
// FtpCurlInfo

FtpCurlInfo::FtpCurlInfo(ThreadPoolMsg* pool) : m_pool(pool)
{
    curlGlobalInit();
}

FtpCurlInfo::~FtpCurlInfo()
{
    CleanUp();
}

void FtpCurlInfo::Init()
{
    if (m_curl)
        return;
    m_curl = curl_easy_init();
    if (!m_curl)
        TW_TRACE(TS_ERROR, "Failed to initialize CURL.");
}

void FtpCurlInfo::Reset()
{
    m_rewind = nullptr;
    m_rewindData = nullptr;
    if (m_clean || !m_curl)
        return;
    curl_easy_reset(m_curl);
    m_clean = true;
    m_passiveForced = false;
    m_activeForced = false;
}

void FtpCurlInfo::CleanUp()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
    m_curl = nullptr;
    m_clean = true;
}

CURL* FtpCurlInfo::Handle()
{
    if (!m_curl)
        Init();
    m_clean = false;
    return m_curl;
}

void FtpCurlInfo::SetRewind(bool (*rewind)(void*), void* data)
{
    m_rewind = rewind;
    m_rewindData = data;
}

bool FtpCurlInfo::CanRetry()
{
    if (m_rewind)
        return m_rewind(m_rewindData);
    curl_off_t sent = 0;
    if (m_curl)
        curl_easy_getinfo(m_curl, CURLINFO_SIZE_UPLOAD_T, &sent);
    return sent == 0;
}

CURLcode FtpCurlInfo::Perform()
{
    if (m_pool && m_pool->mustEnd())
        return CURLE_ABORTED_BY_CALLBACK;
    CURL* handle = m_curl;
    if (handle && m_passiveForced) {
        curl_easy_setopt(handle, CURLOPT_FTPPORT, static_cast<const char*>(nullptr));
    } else if (handle && m_activeForced) {
        curl_easy_setopt(handle, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(handle, CURLOPT_FTP_USE_EPRT, 0L);
    }
    CURLcode result = curl_easy_perform(handle);
    if ((result == CURLE_UPLOAD_FAILED || result == CURLE_RECV_ERROR) && m_modeFallback && !m_activeForced && handle) {
        if (CanRetry()) {
            curl_easy_setopt(handle, CURLOPT_FTPPORT, "-");
            curl_easy_setopt(handle, CURLOPT_FTP_USE_EPRT, 0L);
            result = curl_easy_perform(handle);
            m_activeForced = result == CURLE_OK;
            TW_TRACE(TS_MESSAGE, "Forcing connection to use PORT option.");
        } else {
            TW_TRACE(TS_MESSAGE, "No second try: the upload cannot start over.");
        }
    } else if (result == CURLE_FTP_PORT_FAILED && m_modeFallback && !m_passiveForced && handle) {
        if (CanRetry()) {
            curl_easy_setopt(handle, CURLOPT_FTPPORT, static_cast<const char*>(nullptr));
            result = curl_easy_perform(handle);
            m_passiveForced = result == CURLE_OK;
            TW_TRACE(TS_MESSAGE, "Forcing connection to use PASSIVE option.");
        } else {
            TW_TRACE(TS_MESSAGE, "No second try: the upload cannot start over.");
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// FtpFile, UploadBuffer, FtpCurlCommands

FtpFile::~FtpFile()
{
    if (m_file.IsOpened())
        m_file.Close();
}

UploadBuffer::~UploadBuffer() = default;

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

void UploadBuffer::Rewind()
{
    m_readPos = m_bytes.data();
    m_bytesLeft = m_bytes.size();
}

bool FtpCurlCommands::HasSwitch(const wxString& switches, const wxString& sw)
{
    return !switches.empty() && switches.find(sw) != wxString::npos;
}

// ---------------------------------------------------------------------------
// ftpWorkerCmdBase: life cycle

ftpWorkerCmdBase::ftpWorkerCmdBase(FtpCurlInfo* curlInfo) : m_curlInfo(curlInfo)
{
}

ftpWorkerCmdBase::~ftpWorkerCmdBase()
{
    CleanUp();
}

bool ftpWorkerCmdBase::Init(ftpWorkerMsg* job, cbMustEnd mustEnd, void* threadData, const std::string& userAgent)
{
    m_threadData = threadData;
    m_mustEnd = mustEnd;
    if (m_curlInfo->HasHandle() && !m_curlInfo->IsClean())
        m_curlInfo->Reset();

    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.empty() ? kDefaultUserAgent : userAgent.c_str());
    m_errorBuffer[0] = '\0';
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &ftpWorkerCmdBase::ProgressCallback);
    curl_easy_setopt(h, CURLOPT_FTP_RESPONSE_TIMEOUT, 60L);
    // No request may wait for ever on a silent server.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, m_curlInfo->m_limits.connectTimeoutSec);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, m_curlInfo->m_limits.lowSpeedBytes);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, m_curlInfo->m_limits.lowSpeedTimeSec);

    m_quoteBuilder = &ftpWorkerCmdBase::BuildQuoteCommand;
    if (job) {
        m_job = job;
        advanceState(job, StateStarted);
    }

    bool insecure = m_job && (m_job->options.load() & FtpOptInsecure);
    if (m_job && !m_job->switches.empty()) {
        m_switches = m_job->switches;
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
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 0L);

    const EFtpWorkerProtocols protocol = m_job ? m_job->protocol : ProtocolFtp;
    if (insecure) {
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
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
                m_homePath = GetPwdTilde();
                if (m_result != 0) {
                    m_job->setState(StateFailed);
                    return false;
                }
                if (!m_homePath.empty())
                    m_remotePath.Replace("~", m_homePath);
            }
            break;
        }
        case ProtocolFtpsSsl:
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
        curl_easy_setopt(h, CURLOPT_PROXY, toUtf8(m_job->proxy).c_str());
    } else {
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    }

    const bool passive = m_job && (m_job->options.load() & FtpOptPassive);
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
    if (!schemes)
        return;
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, schemes);
    // A redirect never leaves an encrypted connection for a plain one.
    const bool startsEncrypted = m_job->remoteUrl.Left(6).Lower() == "https:";
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, startsEncrypted && isHttpScheme(schemes) ? "https" : schemes);
}

bool ftpWorkerCmdBase::AutoExec(ftpWorkerMsg* job, cbMustEnd mustEnd, void* threadData, const std::string& userAgent)
{
    if (!Init(job, mustEnd, threadData, userAgent))
        return false;
    const bool result = Exec();
    if (m_threadData && m_mustEnd && m_mustEnd(m_threadData))
        return false;
    GetFeedback();
    CleanUp();
    return result;
}

bool ftpWorkerCmdBase::Exec()
{
    if (m_curlInfo->IsClean())
        Init(nullptr, nullptr, nullptr, std::string());
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ftpWorkerCmdBase::WriteHeaderCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &m_replies);
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, GetTransferMode() == TransferAscii ? 1L : 0L);
    m_replies.clear();
    if (m_quoteBuilder) {
        curl_slist_free_all(m_quoteList);
        m_quoteList = nullptr;
        (this->*m_quoteBuilder)();
    }
    return true;
}

void ftpWorkerCmdBase::BuildQuoteCommandSFTP()
{
    BuildQuoteCommand();
}

void ftpWorkerCmdBase::BuildQuoteCommand()
{
}

void ftpWorkerCmdBase::CleanUp()
{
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
    default:
        return TransferAscii;
    }
}

wxString ftpWorkerCmdBase::GetPwdTilde()
{
    m_quoteList = curl_slist_append(m_quoteList, "pwd");
    const wxString& remote = m_job ? m_job->remoteUrl : wxString();
    const wxString url = BuildUrl(remote.Left(remote.find('~'))) + "~";

    if (m_curlInfo->IsClean())
        Init(nullptr, nullptr, nullptr, std::string());
    CURL* h = m_curlInfo->Handle();
    PwdMarker marker;
    marker.marker = "PWD";
    curl_easy_setopt(h, CURLOPT_URL, toUtf8(url).c_str());
    curl_easy_setopt(h, CURLOPT_QUOTE, m_quoteList);
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &ftpWorkerCmdBase::WriteVerboseCallback);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &marker);

    m_result = m_curlInfo->Perform();
    wxString home;
    if (m_result != CURLE_OK) {
        if (m_job) {
            TW_TRACE(TS_WARNING, wxString::Format("Curl error %d for job %zu: %s.", m_result, m_job->jobNumber,
                                                  m_job->text));
            m_job->resultCode = m_result;
            m_job->text = fromCurlText(m_errorBuffer, strlen(m_errorBuffer));
        }
    } else if (!marker.captured.empty()) {
        const wxString reply = fromCurlText(marker.captured.data(), marker.captured.size());
        const size_t first = reply.find('/');
        const size_t last = reply.rfind('/');
        if (first != wxString::npos && last > first)
            home = reply.SubString(first + 1, last - 1);
    } else {
        TW_TRACE(TS_WARNING, "Could not find path associated with '~', some SFTP commands may not work.");
    }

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
    for (auto& [code, reply] : m_replies) {
        reply.Replace("\r\n", " ");
        dump += wxString::Format("%d  %s\n", code, reply);
    }
    TW_TRACE(TS_MESSAGE, dump);
}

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
    const bool recent = state == StateTransferring && m_lastProgress.IsValid()
                        && (now - m_lastProgress).GetMilliseconds() < 300;
    if (!recent) {
        m_lastProgress = now;
        advanceState(m_job, StateTransferring);
    }
    if (m_threadData) {
        if (MustEnd())
            return false;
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
    if (paused && !m_transferPaused) {
        if (curl_easy_pause(h, CURLPAUSE_ALL) == CURLE_OK)
            m_transferPaused = true;
    } else if (!paused && m_transferPaused) {
        m_transferPaused = false;
        curl_easy_pause(h, CURLPAUSE_CONT);
    }
}

// ---------------------------------------------------------------------------
// libcurl callbacks

int ftpWorkerCmdBase::ProgressCallback(void* command, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                                       curl_off_t ulNow)
{
    auto* self = static_cast<ftpWorkerCmdBase*>(command);
    ftpWorkerMsg* job = self->m_job;
    if (!job)
        return 0;
    if (self->MustEnd() || job->state.load() == StateCancelled) {
        TW_TRACE(TS_MESSAGE, wxString::Format("Transfer of job %zu has been KILLED", job->jobNumber));
        return 1;
    }
    self->FollowPause();
    if (!job->eventHandler.load() && !job->callback.load())
        return 0;

    switch (job->task) {
    case TaskGetFile:
    case TaskGetBuffer:
    case TaskGetStream:
    case TaskGetZipStream:
    case TaskPost:
        if (job->bytesTotal.load() <= 0)
            job->bytesTotal = static_cast<double>(dlTotal);
        if (job->sizeTransferred.load() <= 0)
            job->sizeTransferred = static_cast<double>(dlTotal);
        job->bytesDone = static_cast<double>(dlNow);
        break;
    case TaskPutFile:
        if (job->bytesTotal.load() <= 0)
            job->bytesTotal = static_cast<double>(ulTotal);
        if (job->sizeTransferred.load() <= 0)
            job->sizeTransferred = static_cast<double>(ulTotal);
        job->bytesDone = static_cast<double>(ulNow);
        break;
    case TaskPutBuffer:
    case TaskRename:
        break;
    case TaskGetFolder:
    case TaskPutFolder:
    case TaskMakeFolder:
    case TaskDeleteFile:
    case TaskRemoveFolder:
    case TaskRemoveFolderContent:
    case TaskChmod:
    case TaskList:
    case TaskHttpGet:
        return 0;
    default:
        TW_TRACE(TS_WARNING, wxString::Format("Job:%zu has unrecognized task-type: %d", job->jobNumber,
                                              static_cast<int>(job->task)));
        return 0;
    }
    if (job->startTime.IsValid())
        job->elapsedMs = (wxDateTime::UNow() - job->startTime).GetMilliseconds().GetValue();
    self->ProgressUpdateNotifier();
    return 0;
}

size_t ftpWorkerCmdBase::WriteHeaderCallback(char* data, size_t size, size_t count, void* replies)
{
    const size_t n = size * count;
    if (n < 5)
        return n;
    int code = 0;
    for (size_t i = 0; i < n && data[i] >= '0' && data[i] <= '9' && code < 100000; ++i)
        code = code * 10 + (data[i] - '0');
    const wxString text(data + 4, wxConvISO8859_1, n - 4);
    (*static_cast<std::map<int, wxString>*>(replies))[code] += text;
    if (twDebugLoggingOn())
        wxLogDebug("Incoming FTP header: [%d] %s", code, text);
    return n;
}

int ftpWorkerCmdBase::WriteVerboseCallback(CURL* /*handle*/, curl_infotype /*type*/, char* data, size_t size,
                                           void* marker)
{
    auto* record = static_cast<PwdMarker*>(marker);
    if (record->found) {
        record->found = false;
        record->captured.assign(data, size);
        return 0;
    }
    if (mStrnstr(record->marker, data, static_cast<int>(std::min<size_t>(size, 0x7FFFFFFF))) >= 0)
        record->found = true;
    return 0;
}

size_t ftpWorkerCmdBase::WriteFileCallback(char* data, size_t size, size_t count, void* file)
{
    auto* local = static_cast<FtpFile*>(file);
    if (!local->m_file.IsOpened() && !local->m_file.Open(local->m_fileName, "wb")) {
        TW_TRACE(TS_ERROR, wxString::Format("Failed to open file %s for writing.", local->m_fileName));
        return CURL_READFUNC_ABORT;
    }
    return local->m_file.Write(data, size * count);
}

size_t ftpWorkerCmdBase::ReadFileCallback(char* buffer, size_t size, size_t count, void* file)
{
    auto* local = static_cast<FtpFile*>(file);
    if (!local->m_file.IsOpened() && !local->m_file.Open(local->m_fileName, "rb")) {
        TW_TRACE(TS_ERROR, wxString::Format("Failed to open file %s for reading.", local->m_fileName));
        return CURL_READFUNC_ABORT;
    }
    return local->m_file.Read(buffer, size * count);
}

size_t ftpWorkerCmdBase::WriteMemoryCallback(char* data, size_t size, size_t count, void* memory)
{
    auto* buffer = static_cast<MemoryClass*>(memory);
    const size_t n = size * count;
    if (!buffer->myAlloc(buffer->size + n + 1))
        return n;
    memcpy(buffer->data + buffer->size, data, n);
    buffer->size += n;
    buffer->data[buffer->size] = '\0';
    return n;
}

size_t ftpWorkerCmdBase::ReadMemoryCallback(char* buffer, size_t size, size_t count, void* uploadBuffer)
{
    auto* source = static_cast<UploadBuffer*>(uploadBuffer);
    if (ftpWorkerMsg* job = source->m_job) {
        if (job->bytesTotal.load() <= 0)
            job->bytesTotal = static_cast<double>(source->m_bytesLeft);
        job->bytesDone = job->bytesTotal.load() - static_cast<double>(source->m_bytesLeft);
        if (twDebugLoggingOn())
            wxLogDebug("PutBuffer %f/%f", job->bytesDone.load(), job->bytesTotal.load());
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(source->m_bytesLeft, size * count));
    if (n) {
        memcpy(buffer, source->m_readPos, n);
        source->m_readPos += n;
        source->m_bytesLeft -= n;
    }
    return n;
}

int ftpWorkerCmdBase::SeekMemoryCallback(void* uploadBuffer, curl_off_t offset, int origin)
{
    auto* source = static_cast<UploadBuffer*>(uploadBuffer);
    if (origin != SEEK_SET || offset < 0 || static_cast<uint64_t>(offset) > source->m_bytes.size())
        return CURL_SEEKFUNC_CANTSEEK;
    source->m_readPos = source->m_bytes.data() + offset;
    source->m_bytesLeft = source->m_bytes.size() - static_cast<uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

size_t ftpWorkerCmdBase::BlackholeCallback(char* /*data*/, size_t size, size_t count, void* /*unused*/)
{
    return size * count;
}

int ftpWorkerCmdBase::mStrnstr(const char* needle, const char* haystack, int n)
{
    if (!needle || !*needle || !haystack || !*haystack)
        return -2;
    if (n <= 0)
        return -3;
    int matched = 0;
    for (int i = 0; i < n && haystack[i]; ++i) {
        if (haystack[i] == needle[matched]) {
            if (!needle[++matched])
                return i - matched + 1;
        } else {
            matched = 0;
        }
    }
    return -1;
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

bool ftpWorkerCmdBase::UploadFromBuffer(UploadBuffer& buffer)
{
    if (!buffer.setBuffer(m_job->text, m_job)) {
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
    curl_off_t speed = 0, size = 0;
    curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SPEED_UPLOAD_T, &speed);
    curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SIZE_UPLOAD_T, &size);
    m_job->speed = static_cast<double>(speed);
    m_job->sizeTransferred = static_cast<double>(size);
}

bool ftpWorkerCmdBase::GetFeedback()
{
    if (MustEnd())
        return false;
    if (!m_job)
        return true;
    ftpWorkerMsg* job = m_job;
    job->resultCode = m_result;
    job->elapsedMs = (wxDateTime::UNow() - job->startTime).GetMilliseconds().GetValue();

    CURL* h = m_curlInfo->Handle();
    curl_certinfo* certificates = nullptr;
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
        bool general = true;
        if (m_result == CURLE_FTP_COULDNT_RETR_FILE) {
            auto denied = m_replies.find(550);
            if ((job->options.load() & FtpOptShowHidden) && denied != m_replies.end()
                && denied->second.find("-a") != wxString::npos) {
                job->text = _("Server does not recognize the command to list hidden files. Retry the command without "
                              "the option to include hidden files.");
            } else {
                const size_t slash = job->remoteUrl.rfind('/');
                const wxString name = slash == wxString::npos ? job->remoteUrl : job->remoteUrl.Mid(slash + 1);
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
            if (job->text.empty() || job->task == TaskPutBuffer) {
                job->text = FtpWorkerEngine::ErrorMessage(m_result);
                if (!additional.empty())
                    job->text += wxString::Format(_(" Additional information: %s."), additional);
                wxString reply;
                if (GetFtpErrorCodeFromHeaders(&reply) != -1)
                    job->text += wxString::Format(_("\n Server has replied: %s."), reply);
                if (!m_serverReply.empty())
                    job->text += wxString::Format(_("\n Server has replied: %s."), m_serverReply);
            }
            job->setState(StateFailed);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Addresses

wxString ftpWorkerCmdBase::UrlEncodePath(const wxString& path)
{
    return wxString::FromAscii(encodePathBytes(toUtf8(path)).c_str());
}

wxString ftpWorkerCmdBase::UrlEncodeText(const wxString& text)
{
    std::string out;
    for (unsigned char c : toUtf8(text)) {
        if (isUnreserved(c))
            out += static_cast<char>(c);
        else
            appendEscape(out, c);
    }
    return wxString::FromAscii(out.c_str());
}

wxString ftpWorkerCmdBase::UrlEncodeCredential(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        switch (c.GetValue()) {
        case '!': out += "%21"; break;
        case '#': out += "%23"; break;
        case '%': out += "%25"; break;
        case '/': out += "%2F"; break;
        case ':': out += "%3A"; break;
        case '?': out += "%3F"; break;
        case '@': out += "%40"; break;
        // libcurl refuses an address with a blank in it.
        case ' ': out += "%20"; break;
        default: out += c; break;
        }
    }
    return out;
}

wxString ftpWorkerCmdBase::BuildUrl(const wxString& address)
{
    size_t schemeEnd = wxString::npos;
    const size_t pathStart = authorityEnd(address, &schemeEnd);
    if (pathStart == wxString::npos)
        return UrlEncodePath(address);
    wxString result = address.Left(pathStart);
    const wxString rest = address.Mid(pathStart);
    if (!isHttpScheme(address.Left(schemeEnd))) {
        // "?" and "#" are part of the name here.
        result += UrlEncodePath(rest);
        return result;
    }
    const size_t question = rest.find('?');
    result += UrlEncodePath(rest.Left(question));
    if (question != wxString::npos) {
        wxString query = rest.Mid(question + 1);
        const size_t hash = query.find('#');
        if (hash != wxString::npos)
            query.Truncate(hash);
        result += "?" + query;
    }
    return result;
}

std::string ftpWorkerCmdBase::MakeCurlUrl(const wxString& base, const wxString& path)
{
    size_t schemeEnd = wxString::npos;
    size_t pathStart = authorityEnd(base, &schemeEnd);
    if (pathStart == wxString::npos)
        pathStart = 0;
    std::string url = toUtf8(base.Left(pathStart));
    const wxString basePath = base.Mid(pathStart);
    const size_t question = isHttpScheme(base) ? basePath.find('?') : wxString::npos;
    url += encodePathBytes(toUtf8(basePath.Left(question)));
    if (question != wxString::npos)
        url += toUtf8(basePath.Mid(question));
    url += encodePathBytes(toUtf8(path));
    return url;
}

void ftpWorkerCmdBase::SetCurlUrl(const wxString& base, const wxString& path)
{
    curl_easy_setopt(m_curlInfo->Handle(), CURLOPT_URL, MakeCurlUrl(base, path).c_str());
}

wxString ftpWorkerCmdBase::MaskCredentials(const wxString& address)
{
    size_t schemeEnd = wxString::npos;
    const size_t end = authorityEnd(address, &schemeEnd);
    if (end == wxString::npos)
        return address;
    const size_t at = address.rfind('@', end == 0 ? 0 : end - 1);
    if (at == wxString::npos || at < schemeEnd + 3)
        return address;
    return address.Left(schemeEnd + 3) + "***:***" + address.Mid(at);
}

wxString ftpWorkerCmdBase::GetEffectiveCurlUrl()
{
    char* url = nullptr;
    CURL* h = m_curlInfo->m_curl;
    if (!h || curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url)
        return wxString();
    return MaskCredentials(wxString::FromUTF8(url));
}
