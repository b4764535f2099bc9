#include "ftpWorkerCmd_INFO.h"

#include "CTipicalSingleton.h"
#include "FolderHelper.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The leading decimal digits of a reply text.
int64_t leadingNumber(const wxString& text)
{
    int64_t value = 0;
    for (const wxUniChar c : text) {
        if (c < '0' || c > '9')
            break;
        if (value > (INT64_MAX - 9) / 10)
            break;
        value = value * 10 + (c.GetValue() - '0');
    }
    return value;
}

} // namespace

ftpWorkerCmdInfo::ftpWorkerCmdInfo(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo) {}

ftpWorkerCmdInfo::~ftpWorkerCmdInfo() = default;

int ftpWorkerCmdInfo::GetInfo(bool withDetails, int64_t* sizeOut, wxDateTime* timeOut)
{
    m_asked = true;
    m_withDetails = withDetails;
    m_sizeOut = sizeOut;
    m_timeOut = timeOut;
    Exec();
    return m_status;
}

int ftpWorkerCmdInfo::ExistsFolder()
{
    m_asked = true;
    m_withDetails = false;
    m_sizeOut = nullptr;
    m_timeOut = nullptr;
    GetInfoFromListing();
    return m_status;
}

void ftpWorkerCmdInfo::BuildQuoteCommand()
{
    if (m_quoteList)
        return;
    // proftpd answers SIZE in binary mode only (RFC 3659). libcurl does not
    // learn of the type: an ASCII transfer after this sets it once more
    // (SetTransferText).
    m_quoteList = curl_slist_append(m_quoteList, "TYPE I");
    m_quoteList =
        curl_slist_append(m_quoteList, cmdbase::toUtf8("SIZE " + m_job->remoteName).c_str());
}

bool ftpWorkerCmdInfo::ParseMdtm(const wxString& reply, wxDateTime& time)
{
    wxString digits = reply.BeforeFirst('.');
    digits.Trim(true).Trim(false);
    if (digits.length() != 14)
        return false;
    for (const wxUniChar c : digits)
        if (c < '0' || c > '9')
            return false;
    const std::string d = cmdbase::toUtf8(digits);
    struct tm parts {};
    parts.tm_year = std::stoi(d.substr(0, 4)) - 1900;
    parts.tm_mon = std::stoi(d.substr(4, 2)) - 1;
    parts.tm_mday = std::stoi(d.substr(6, 2));
    parts.tm_hour = std::stoi(d.substr(8, 2));
    parts.tm_min = std::stoi(d.substr(10, 2));
    parts.tm_sec = std::stoi(d.substr(12, 2));
    if (parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 ||
        parts.tm_min > 59 || parts.tm_sec > 60)
        return false;
    const time_t seconds = timegm(&parts);
    if (seconds < 0 || seconds > INT32_MAX)
        return false;
    time = wxDateTime(static_cast<time_t>(seconds));
    return time.IsValid();
}

void ftpWorkerCmdInfo::RequestDirect()
{
    // A name the server does not have is answered with 550: an answer, no
    // fault of the session. libcurl takes any refused raw command for a
    // wedged control connection and closes it, so the upload after the check
    // would connect and log in once more, and a login can cost the server a
    // slow password check (half a second on the test servers) for every file.
    // The question goes as a command allowed to fail; its refusal is read
    // from the last reply and becomes the result libcurl would have given.
    curl_slist* commands = AllowLastToFail(m_quoteList);
    CURL* h = m_curlInfo->Handle();
    SetCurlUrl(m_job->remoteUrl, wxString());
    curl_easy_setopt(h, CURLOPT_PREQUOTE, commands);
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    m_result = PerformRequest();
    long lastReply = 0;
    if (m_result == CURLE_OK &&
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &lastReply) == CURLE_OK && lastReply >= 400) {
        m_result = CURLE_QUOTE_ERROR;
        snprintf(m_errorBuffer, sizeof m_errorBuffer, "QUOTE command returned error");
    }
    curl_easy_setopt(h, CURLOPT_PREQUOTE, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(commands);
}

curl_slist* ftpWorkerCmdInfo::AllowLastToFail(const curl_slist* commands)
{
    curl_slist* copy = nullptr;
    for (const curl_slist* item = commands; item; item = item->next) {
        // libcurl's mark: a leading "*" lets the command fail; it is not sent.
        const std::string command =
            item->next ? std::string(item->data) : "*" + std::string(item->data);
        curl_slist* longer = curl_slist_append(copy, command.c_str());
        if (!longer) {
            curl_slist_free_all(copy);
            return nullptr;
        }
        copy = longer;
    }
    return copy;
}

void ftpWorkerCmdInfo::GetInfoDirect()
{
    if (!ftpWorkerCmdBase::Exec()) {
        m_status = 1;
        return;
    }
    m_status = 0;
    RequestDirect();
    if (m_result != CURLE_OK && m_result != CURLE_FTP_COULDNT_RETR_FILE &&
        m_result != CURLE_QUOTE_ERROR) {
        TW_TRACE(TS_ERROR, wxString::Format("Curl error %d: %s", m_result,
                                            wxString::FromUTF8(m_errorBuffer)));
        HeaderLogDump();
        m_status = 1;
        return;
    }
    if (m_replies.empty())
        return;

    const auto refused = m_replies.find(550);
    if (refused != m_replies.end()) {
        if (m_job->task == TaskPutFile)
            m_status = 2;
        else
            // "not a regular file": a folder of that name is there.
            m_status = refused->second.find("regular file") != wxString::npos ? 3 : 2;
        if (m_withDetails)
            m_job->conflictStatus = m_status;
        return;
    }

    const auto sized = m_replies.find(213);
    if (sized != m_replies.end()) {
        const int64_t size = leadingNumber(sized->second);
        curl_slist_free_all(m_quoteList);
        m_quoteList = nullptr;
        m_replies.clear();
        m_quoteList =
            curl_slist_append(m_quoteList, cmdbase::toUtf8("MDTM " + m_job->remoteName).c_str());
        RequestDirect();
        if (m_result != CURLE_OK && m_result != CURLE_FTP_COULDNT_RETR_FILE) {
            m_status = 3;
        } else {
            m_status = 4;
            const auto stamped = m_replies.find(213);
            if (stamped != m_replies.end()) {
                wxDateTime time;
                const bool known = ParseMdtm(stamped->second, time);
                if (m_withDetails) {
                    m_job->fileSize = wxULongLong(static_cast<wxULongLong_t>(size));
                    m_job->fileTime = known ? time : wxDateTime();
                    m_job->conflictStatus = 4;
                }
                if (m_sizeOut)
                    *m_sizeOut = size;
                if (m_timeOut)
                    *m_timeOut = known ? time : wxDateTime();
            }
        }
    }
    if (m_replies.count(500))
        m_status = 1;
}

bool ftpWorkerCmdInfo::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    // A file-information job of its own wants the findings: without them it
    // would end with nothing to show.
    if (!m_asked && m_job->task == TaskFileInfo)
        m_withDetails = true;
    if (RefuseUnsendable({&m_job->remoteUrl, &m_job->remoteName})) {
        m_status = 1;
        m_job->resultCode = m_result;
        return false;
    }
    GetInfoDirect();
    if (m_status >= 2) {
        m_result = CURLE_OK;
        return true;
    }
    const int direct = m_result;
    m_listResult = CURLE_OK;
    if (direct != CURLE_LOGIN_DENIED)
        GetInfoFromListing();
    if (m_status == 1) {
        // The check failed: the job ends with the code that made it fail.
        m_result = direct != CURLE_OK ? direct : m_listResult;
        if (m_result == CURLE_OK)
            m_result = CURLE_FTP_COULDNT_RETR_FILE;
    } else {
        // The listing decided: the check itself succeeded.
        m_result = CURLE_OK;
    }
    m_job->resultCode = m_result;
    return m_status != 1;
}

void ftpWorkerCmdInfo::GetInfoFromListing()
{
    wxString listing;
    m_listResult = GetDirListing(&listing, m_job->remoteName);
    if (m_listResult != CURLE_OK) {
        TW_TRACE(TS_WARNING, "Failed to get a directory listing due to a Curl error.");
        m_status = 1;
        return;
    }
    FolderHelper::m_showHidden = (m_job->options.load() & FtpOptShowHidden) != 0;
    m_status = 2;
    if (CTipicalSingleton<FolderHelper>::GetInstance()->findFileName(m_job, listing, m_withDetails,
                                                                     m_timeOut))
        m_status = m_withDetails ? 4 : 3;
}
