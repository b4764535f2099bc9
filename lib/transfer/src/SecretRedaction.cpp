#include "SecretRedaction.h"

#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <algorithm>
#include <string>
#include <vector>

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

// The forms in which a text may carry the secret: as it is; its UTF-8
// bytes read as ISO-8859-1 (how FTP replies are read); percent-encoded as an
// address carries it (other encoders: maskEncoded); escaped as in a JSON
// string (with "/" escaped or not, other characters than ASCII as they are
// or as \u escapes in either case). Longest first, so that no form is
// masked in part.
std::vector<wxString> formsOf(const wxString& secret)
{
    std::vector<wxString> forms{secret};
    const wxScopedCharBuffer utf8 = secret.utf8_str();
    const std::string bytes(utf8.data(), utf8.length());
    forms.emplace_back(bytes.data(), wxConvISO8859_1, bytes.size());
    forms.push_back(ftpWorkerCmdBase::UrlEncodeCredential(secret));
    for (const bool slash : {false, true}) {
        for (const char* unicode : {static_cast<const char*>(nullptr), "\\u%04x", "\\u%04X"}) {
            wxString json;
            for (const wxUniChar c : secret) {
                const unsigned long code = c.GetValue();
                if (c == '"' || c == '\\')
                    json << "\\" << c;
                else if (c == '/' && slash)
                    json << "\\/";
                else if (code == '\n')
                    json << "\\n";
                else if (code == '\r')
                    json << "\\r";
                else if (code == '\t')
                    json << "\\t";
                else if (code < 0x20 || (unicode && code > 0x7E && code < 0x10000))
                    json << wxString::Format(unicode ? unicode : "\\u%04x",
                                             static_cast<unsigned>(code));
                else if (unicode && code >= 0x10000) {
                    const unsigned long v = code - 0x10000;
                    json << wxString::Format(unicode, static_cast<unsigned>(0xD800 + (v >> 10)))
                         << wxString::Format(unicode, static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
                } else
                    json << c;
            }
            forms.push_back(json);
        }
    }
    std::sort(forms.begin(), forms.end(), [](const wxString& a, const wxString& b) {
        return a.length() != b.length() ? a.length() > b.length() : a < b;
    });
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

// Percent-encoders differ in what they leave as it is and in the case of
// their digits: a stretch of text with an escape in it (up to a blank, a
// quote, "&", "=", "<", ">" or ",") that decodes to bytes holding the secret
// is masked whole.
wxString maskEncoded(const wxString& text, const std::string& secret)
{
    const auto delimits = [](wxUniChar c) {
        return wxIsspace(c) || c == '"' || c == '\'' || c == '&' || c == '=' || c == '<' ||
               c == '>' || c == ',';
    };
    wxString safe;
    size_t i = 0;
    while (i < text.length()) {
        if (delimits(text[i])) {
            safe += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.length() && !delimits(text[end]))
            ++end;
        const wxString token = text.Mid(i, end - i);
        bool holds = false;
        if (token.find('%') != wxString::npos) {
            wxString spaced = token;
            spaced.Replace("+", " ");
            for (const wxString& form : {token, spaced}) {
                const wxScopedCharBuffer utf8 = form.utf8_str();
                holds =
                    holds ||
                    cmdbase::percentDecoded(std::string(utf8.data(), utf8.length())).find(secret) !=
                        std::string::npos;
            }
        }
        safe += holds ? wxString("***") : token;
        i = end;
    }
    return safe;
}

bool isBase64(wxUniChar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

int base64Value(wxUniChar c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<int>(c.GetValue() - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(c.GetValue() - 'a') + 26;
    if (c >= '0' && c <= '9')
        return static_cast<int>(c.GetValue() - '0') + 52;
    return c == '+' ? 62 : 63;
}

// The bytes of a run of Base64 digits, decoded from its offset.
std::string base64Decoded(const wxString& run, size_t offset)
{
    std::string out;
    unsigned bits = 0;
    int held = 0;
    for (size_t i = offset; i < run.length(); ++i) {
        bits = (bits << 6) | static_cast<unsigned>(base64Value(run[i]));
        held += 6;
        if (held >= 8) {
            held -= 8;
            out += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    return out;
}

// Runs of Base64 digits that decode (from any of their first four places,
// since an echoed header may be cut anywhere) to bytes holding the secret:
// the credentials of a "Basic" header ("user:password") among them.
wxString maskBase64(const wxString& text, const std::string& secret)
{
    wxString safe;
    size_t i = 0;
    while (i < text.length()) {
        if (!isBase64(text[i])) {
            safe += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.length() && isBase64(text[end]))
            ++end;
        const wxString run = text.Mid(i, end - i);
        size_t padded = end;
        while (padded < text.length() && text[padded] == '=')
            ++padded;
        bool holds = false;
        // Every offset with a whole group of four digits after it: an
        // echoed header may be cut anywhere.
        for (size_t offset = 0; offset < 4 && !holds && run.length() >= offset + 4; ++offset)
            holds = base64Decoded(run, offset).find(secret) != std::string::npos;
        safe += holds ? wxString("***") : text.Mid(i, padded - i);
        i = padded;
    }
    return safe;
}

// A reply the server writes over several lines breaks the secret where one
// line ends: the line end (CR, LF or both, any number) and the next line's
// reply code ("530-" or "530 ") stand inside it. The length of such a join
// at `at`, 0 when none starts there.
size_t lineJoinAt(const wxString& text, size_t at)
{
    size_t end = at;
    while (end < text.length() && (text[end] == '\r' || text[end] == '\n'))
        ++end;
    if (end == at)
        return 0;
    size_t digits = end;
    while (digits < text.length() && digits - end < 3 && wxIsdigit(text[digits]))
        ++digits;
    if (digits - end == 3 && digits < text.length() && (text[digits] == '-' || text[digits] == ' '))
        end = digits + 1;
    return end - at;
}

// Every place where form stands in the text, also broken by line joins
// between two of its characters, becomes "***".
wxString maskAcrossLines(const wxString& text, const wxString& form)
{
    if (form.empty())
        return text;
    wxString safe;
    size_t i = 0;
    while (i < text.length()) {
        size_t at = i;
        size_t matched = 0;
        while (matched < form.length() && at < text.length()) {
            if (text[at] == form[matched]) {
                ++at;
                ++matched;
                continue;
            }
            const size_t join = matched > 0 ? lineJoinAt(text, at) : 0;
            if (join == 0)
                break;
            at += join;
        }
        if (matched == form.length()) {
            safe += "***";
            i = at;
        } else {
            safe += text[i++];
        }
    }
    return safe;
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
    // Whatever its length: a short password is no less a secret, and a
    // text that loses a few ordinary letters with it still says what
    // happened.
    if (!secret.empty()) {
        for (const wxString& form : formsOf(secret))
            safe = maskAcrossLines(safe, form);
        const wxScopedCharBuffer utf8 = secret.utf8_str();
        const std::string bytes(utf8.data(), utf8.length());
        safe = maskEncoded(safe, bytes);
        safe = maskBase64(safe, bytes);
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
