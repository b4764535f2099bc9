// The command's set-up of the session for its job: user agent, limits,
// switches, certificate checks, the protocol's own settings, the schemes a
// job may reach, the transfer mode and the SFTP home folder; and the
// address it hands the session and reads back.

#include "AutoTransferModeManager.h"
#include "SecretRedaction.h"
#include "TransferTasks.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/filename.h>

#include <cstring>
#include <filesystem>

namespace {

const char* const kDefaultUserAgent = "Tarnwick-Agent/1.0";
const char* const kCertificateBundle = "cacert.pem";

wxString executableFolder()
{
    static const wxString folder = [] {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? wxString() : wxString::FromUTF8(exe.parent_path().string());
    }();
    return folder;
}

} // namespace

using cmdbase::advanceState;
using cmdbase::fromCurlText;
using cmdbase::isHttpScheme;
using cmdbase::toUtf8;

bool FtpCurlCommands::HasSwitch(const wxString& switches, const wxString& sw)
{
    return !switches.empty() && switches.find(sw) != wxString::npos;
}

bool ftpWorkerCmdBase::Init(ftpWorkerMsg* job, cbMustEnd mustEnd, void* threadData,
                            const std::string& userAgent)
{
    m_threadData = threadData;
    m_mustEnd = mustEnd;
    if (m_curlInfo->HasHandle() && !m_curlInfo->IsClean())
        m_curlInfo->Reset();

    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_USERAGENT,
                     userAgent.empty() ? kDefaultUserAgent : userAgent.c_str());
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
        m_userAgent = userAgent;
        m_replies.secret = secrets::PasswordOfAddress(job->remoteUrl);
        advanceState(job, StateStarted);
    }

    bool insecure = m_job && (m_job->options.load() & FtpOptInsecure);
    if (m_job && !m_job->switches.empty()) {
        m_switches = m_job->switches;
        // libcurl takes the authentication bits as an unsigned long.
        unsigned long auth = CURLAUTH_ANY;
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
            const wxString bundle =
                wxFileName(executableFolder(), kCertificateBundle).GetFullPath();
            if (wxFileName::FileExists(bundle))
                curl_easy_setopt(h, CURLOPT_CAINFO, toUtf8(bundle).c_str());
            else
                TW_TRACE(TS_ERROR,
                         wxString::Format("CA Certificate bundle not found at: %s", bundle));
        }
    }

    // FTPS stays on TLS 1.2. Over TLS 1.3 the server sends its session
    // tickets after the handshake of every data connection; an upload's
    // connection never reads them, so when libcurl closes it the unread
    // tickets turn the close into a reset, and servers that insist on a
    // clean end of the upload (vsftpd on OpenSSL 3) answer "426 Failure
    // reading network stream." for about every second file.
    if (protocol == ProtocolFtpsImplicit || protocol == ProtocolFtpsSsl ||
        protocol == ProtocolFtpsTls) {
        // libcurl keeps the highest version in the upper 16 bits
        // (CURL_SSLVERSION_MAX_TLSv1_2).
        constexpr long tls12 = static_cast<long>(CURL_SSLVERSION_TLSv1_2);
        curl_easy_setopt(h, CURLOPT_SSLVERSION, tls12 | (tls12 << 16));
    }

    if (m_job) {
        switch (protocol) {
        case ProtocolSftp: {
            curl_easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_ANY));
            // Before the first request: the home-folder lookup below is one.
            curl_easy_setopt(h, CURLOPT_SSH_HOSTKEYFUNCTION, &ftpWorkerCmdBase::HostKeyCallback);
            curl_easy_setopt(h, CURLOPT_SSH_HOSTKEYDATA, static_cast<void*>(this));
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
            // Decoded: the raw commands must name the folder the address
            // names, and libcurl decodes the address's escapes.
            m_remotePath =
                "/" + UrlDecodePath(slash == wxString::npos ? wxString() : url.Mid(slash + 1));
            if (m_remotePath.find('~') != wxString::npos) {
                m_homePath = GetPwdTilde();
                // The user's cancel, come while the lookup ran, is what
                // ended it: the job stays cancelled.
                if (m_result != 0 && m_job->state.load() == StateCancelled)
                    return false;
                if (m_result != 0) {
                    // A refused host key says why in words of its own.
                    if (!m_failureText.empty())
                        m_job->text = m_failureText;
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

bool ftpWorkerCmdBase::InitAgain()
{
    return Init(nullptr, m_mustEnd, m_threadData, m_userAgent);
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
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR,
                     startsEncrypted && isHttpScheme(schemes) ? "https" : schemes);
}

bool ftpWorkerCmdBase::SetTransferText(bool text)
{
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, text ? 1L : 0L);
    if (!text || !cmdbase::isFileTransferProtocol(m_job->protocol) ||
        m_job->protocol == ProtocolSftp)
        return true;
    // libcurl skips its own TYPE when the type it last set on the
    // connection is the one wanted, and the size questions (raw "TYPE I"
    // and SIZE, answered in binary mode only) switch the server to binary
    // behind its back: after one of them a text would go in binary, its
    // line ends unconverted. Binary needs no such step: no raw command of
    // ours asks for ASCII.
    curl_slist* longer = curl_slist_append(m_quoteList, "TYPE A");
    if (!longer) {
        m_result = CURLE_OUT_OF_MEMORY;
        return false;
    }
    m_quoteList = longer;
    curl_easy_setopt(h, CURLOPT_PREQUOTE, m_quoteList);
    return true;
}

ETransferType ftpWorkerCmdBase::GetTransferMode()
{
    if (!m_job)
        return TransferAscii;
    switch (TransferTaskOf(m_job->task).direction) {
    case TaskDirection::Download:
        if (m_job->transferType == TransferAuto) {
            const size_t slash = m_job->remoteUrl.rfind('/');
            const wxString name =
                slash == wxString::npos ? m_job->remoteUrl : m_job->remoteUrl.Mid(slash + 1);
            m_job->transferType =
                name.empty()
                    ? TransferBinary
                    : CAutoTransferModeManager::GetInstance()->GetTransferMode(name, false);
            TW_TRACE(TS_MESSAGE,
                     wxString::Format("Switch transfer mode from AUTO to %d for job %zu",
                                      static_cast<int>(m_job->transferType), m_job->jobNumber));
        }
        return m_job->transferType;
    case TaskDirection::Upload:
        if (m_job->transferType == TransferAuto) {
            m_job->transferType =
                CAutoTransferModeManager::GetInstance()->GetTransferMode(m_job->remoteName, false);
            TW_TRACE(TS_MESSAGE,
                     wxString::Format("Switched transfer mode from AUTO to %d for job %zu",
                                      static_cast<int>(m_job->transferType), m_job->jobNumber));
        }
        return m_job->transferType;
    case TaskDirection::None:
        break;
    }
    return TransferAscii;
}

wxString ftpWorkerCmdBase::GetPwdTilde()
{
    m_quoteList = curl_slist_append(m_quoteList, "pwd");
    const wxString& remote = m_job ? m_job->remoteUrl : wxString();
    const wxString url = BuildUrl(remote.Left(remote.find('~'))) + "~";

    if (m_curlInfo->IsClean())
        Init(nullptr, nullptr, nullptr, std::string());
    CURL* h = m_curlInfo->Handle();
    cmdbase::PwdMarker marker;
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
            TW_TRACE(TS_WARNING, wxString::Format("Curl error %d for job %zu: %s.", m_result,
                                                  m_job->jobNumber, m_job->text));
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
        TW_TRACE(TS_WARNING,
                 "Could not find path associated with '~', some SFTP commands may not work.");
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

// The addresses the session is given and reports.

void ftpWorkerCmdBase::SetCurlUrl(const wxString& base, const wxString& path)
{
    curl_easy_setopt(m_curlInfo->Handle(), CURLOPT_URL, MakeCurlUrl(base, path).c_str());
}

wxString ftpWorkerCmdBase::GetEffectiveCurlUrl()
{
    char* url = nullptr;
    CURL* h = m_curlInfo->m_curl;
    if (!h || curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url)
        return wxString();
    return MaskCredentials(wxString::FromUTF8(url));
}
