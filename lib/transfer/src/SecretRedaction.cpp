#include "SecretRedaction.h"

#include "ftpWorkerCmdBase.h"

#include <string>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

wxString percentDecoded(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const std::string raw(utf8.data(), utf8.length());
    std::string bytes;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size()) {
            const int high = hexValue(raw[i + 1]);
            const int low = hexValue(raw[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        bytes += raw[i];
    }
    const wxString decoded = wxString::FromUTF8(bytes.data(), bytes.size());
    // Bytes that are no UTF-8: the text as the address has it.
    return decoded.empty() && !bytes.empty() ? text : decoded;
}

} // namespace

namespace secrets {

wxString Redact(const wxString& text, const wxString& secret)
{
    wxString safe = text;
    const wxString key = "\"password\"";
    for (size_t at = safe.find(key); at != wxString::npos; at = safe.find(key, at + 1)) {
        size_t i = at + key.length();
        while (i < safe.length() && (safe[i] == ' ' || safe[i] == ':'))
            ++i;
        if (i >= safe.length() || safe[i] != '"')
            continue;
        size_t end = i + 1;
        while (end < safe.length() && safe[end] != '"')
            end += safe[end] == '\\' ? size_t{2} : size_t{1};
        safe = safe.substr(0, i) + "\"***\"" + (end < safe.length() ? safe.substr(end + 1) : "");
    }
    if (secret.length() >= 4) {
        safe.Replace(secret, "***");
        safe.Replace(ftpWorkerCmdBase::UrlEncodeCredential(secret), "***");
    }
    return safe;
}

wxString PasswordOfAddress(const wxString& address)
{
    const size_t scheme = address.find("://");
    if (scheme == wxString::npos)
        return wxString();
    const size_t start = scheme + 3;
    size_t end = address.find('/', start);
    if (end == wxString::npos)
        end = address.length();
    const wxString authority = address.Mid(start, end - start);
    const size_t at = authority.rfind('@');
    if (at == wxString::npos)
        return wxString();
    const size_t colon = authority.find(':');
    if (colon == wxString::npos || colon > at)
        return wxString();
    return percentDecoded(authority.Mid(colon + 1, at - colon - 1));
}

} // namespace secrets
