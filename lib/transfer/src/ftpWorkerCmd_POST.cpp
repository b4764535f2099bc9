#include "ftpWorkerCmd_POST.h"

#include "PostParameters.h"
#include "TransferTrace.h"

#include <wx/intl.h>
#include <wx/thread.h>

ftpWorkerCmdPost::ftpWorkerCmdPost(FtpCurlInfo* curlInfo) : ftpWorkerCmdBaseHttp(curlInfo) {}

ftpWorkerCmdPost::~ftpWorkerCmdPost() = default;

std::string ftpWorkerCmdPost::MakeParameterList()
{
    std::string body;
    if (!m_job || !m_job->postParameters)
        return body;
    for (const auto& [name, field] : *m_job->postParameters) {
        // Every byte of the value is sent, a zero byte too.
        char* escaped = curl_easy_escape(m_curlInfo->Handle(), field.bytes.data(),
                                         static_cast<int>(field.bytes.size()));
        if (!body.empty())
            body += '&';
        const wxScopedCharBuffer fieldName = name.utf8_str();
        body.append(fieldName.data(), fieldName.length());
        body += '=';
        if (escaped) {
            body += escaped;
            curl_free(escaped);
        }
    }
    return body;
}

wxString ftpWorkerCmdPost::DescribeHeaders()
{
    wxString text = "{\"headers\":{";
    bool first = true;
    for (const auto& [name, value] : m_headers) {
        if (!first)
            text += ",";
        first = false;
        wxString quotedValue = wxString::FromUTF8(value.data(), value.size());
        quotedValue.Replace("\"", "\\\"");
        text += "\"" + wxString::FromUTF8(name.data(), name.size()) + "\":\"" + quotedValue + "\"";
        if (m_job->remoteName.empty()) {
            const wxString marker = "filename=\\\"";
            const size_t found = text.find(marker);
            if (found != wxString::npos) {
                const size_t start = found + marker.length();
                const size_t end = text.find("\\\"", start);
                m_job->remoteName =
                    end == wxString::npos ? text.Mid(start) : text.Mid(start, end - start);
            }
        }
    }
    text += "}}";
    return text;
}

bool ftpWorkerCmdPost::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    CURL* h = m_curlInfo->Handle();
    const wxString url = BuildUrl(m_job->remoteUrl);
    curl_easy_setopt(h, CURLOPT_URL, static_cast<const char*>(url.utf8_str()));
    m_body = MakeParameterList();
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, m_body.c_str());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ftpWorkerCmdBaseHttp::WriteHttpHeaderCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &m_headers);
    // On a connection kept from an earlier request libcurl sends a request
    // again by itself when the server closes it without a word, also a
    // POST the server may have carried out. A fresh connection it does not
    // try twice.
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    ApplyAuthType();
    // The replies are small: a server that keeps one coming at any pace
    // must still let the worker go.
    m_overallLimitSec = m_curlInfo->m_limits.requestTimeoutSec;

    m_job->text.clear();
    CollectResponseBody();
    m_job->startTime = wxDateTime::UNow();
    if (!m_job->localPath.empty()) {
        // An attachment goes to its file; any other reply to the memory.
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdBaseHttp::AttachmentWrite);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(this));
        m_job->options |= FtpOptAttachmentToFile;
    }

    m_result = PerformRequest();
    if (m_result == CURLE_WRITE_ERROR && m_attachmentBound.passed() != DownloadBound::Kind::None) {
        // Not the connection: the same server would send as much again.
        m_result = CURLE_FILESIZE_EXCEEDED;
        m_noRetry = true;
        m_failureText = m_attachmentBound.Text(
            m_job->targetName.empty() ? m_job->localPath : m_job->targetName, m_result);
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu: the attachment passed its bound after %lld "
                                            "bytes and was stopped.",
                                            m_job->jobNumber,
                                            static_cast<long long>(m_attachmentBound.received())));
    }
    bool succeeded = m_result == CURLE_OK && CheckHttpStatus();
    if (succeeded && IsAttachment() && !m_job->localPath.empty() && !OpenAttachment()) {
        // An attachment with an empty body never reached the write
        // callback: it is an empty file, made here as any other would be.
        m_result = CURLE_WRITE_ERROR;
        succeeded = false;
    }
    if (m_result == CURLE_HTTP_RETURNED_ERROR) {
        // What the server said about the failure is kept for the caller.
        m_job->memory->GetBuffer(&m_job->text);
    }
    if (HasAttachmentFile()) {
        // Only a complete, successful reply replaces the local file.
        if (!FinishAttachment(succeeded && IsAttachment()) && succeeded) {
            m_result = CURLE_WRITE_ERROR;
            m_failureText = wxString::Format(
                _("The reply could not be saved as \"%s\"; the file is as it was. [%d]"),
                m_job->localPath, static_cast<int>(m_result));
        }
    } else if (m_result == CURLE_WRITE_ERROR &&
               m_attachmentProblem == transferfiles::Problem::NotRegular) {
        m_failureText =
            wxString::Format(_("The reply could not be saved: \"%s\" is not a regular file. [%d]"),
                             m_job->localPath, static_cast<int>(m_result));
    } else if (m_result == CURLE_WRITE_ERROR &&
               m_attachmentProblem == transferfiles::Problem::Outside) {
        m_failureText = wxString::Format(
            _("The reply could not be saved as \"%s\": a symbolic link stands in its way inside "
              "the folder it is downloaded to, and nothing is written through one. [%d]"),
            m_job->localPath, static_cast<int>(m_result));
    }
    if (m_result != CURLE_OK) {
        TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu.", m_result,
                                              m_job->jobNumber));
        HttpHeaderLogDump();
        long requestBytes = 0;
        curl_off_t bodyBytes = 0;
        curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &requestBytes);
        curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &bodyBytes);
        if (IsConnectionError(m_result) && (requestBytes > 0 || bodyBytes > 0)) {
            // The server may have carried the request out before the
            // connection failed: sent again, it could be carried out twice.
            m_noRetry = true;
            m_failureNote = _(
                "\n The request reached the server, which may have carried it out; it is not sent "
                "again.");
        }
        return false;
    }

    if (!IsAttachment()) {
        m_job->options &= ~FtpOptAttachmentToFile;
        m_job->memory->GetBuffer(&m_job->text);
    } else if (!m_job->localPath.empty()) {
        m_job->text = DescribeHeaders();
    } else {
        m_job->options |= FtpOptAttachmentInMemory;
        if (m_job->options.load() & FtpOptKeepBuffer) {
            m_job->sizeTransferred = static_cast<double>(m_job->memory->size);
        } else {
            m_job->memory->GetBuffer(&m_job->text);
            m_job->sizeTransferred = static_cast<double>(m_job->text.length());
        }
        const std::string& value = *FindHeader("Content-Disposition");
        const size_t open = value.find('"');
        std::string name = value;
        if (open != std::string::npos) {
            const size_t close = value.find('"', open + 1);
            name = value.substr(open + 1,
                                close == std::string::npos ? std::string::npos : close - open - 1);
        }
        m_job->remoteName = wxString::FromUTF8(name.data(), name.size());
    }
    return true;
}
