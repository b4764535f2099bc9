// Addresses of the commands: percent-encoding of paths, texts and
// credentials, request addresses, and addresses fit for the log. Plain
// functions of their text, with no session behind them (those that hand an
// address to the session live with its set-up), so that the fuzz target of
// the encoder links this file alone.

#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmdBasePrivate.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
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

std::string encodePathBytes(const std::string& in)
{
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (isUnreserved(c) || c == '/') {
            out += static_cast<char>(c);
        } else if (c == '%' && i + 2 < in.size() && isHexDigit(in[i + 1]) &&
                   isHexDigit(in[i + 2])) {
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

} // namespace

std::string cmdbase::percentDecoded(const std::string& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) &&
            isHexDigit(text[i + 2])) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

using cmdbase::isHttpScheme;
using cmdbase::toUtf8;

wxString ftpWorkerCmdBase::UrlEncodePath(const wxString& path)
{
    return wxString::FromAscii(encodePathBytes(toUtf8(path)).c_str());
}

wxString ftpWorkerCmdBase::UrlEncodeText(const wxString& text)
{
    std::string out;
    for (const char byte : toUtf8(text)) {
        const auto c = static_cast<unsigned char>(byte);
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
        case '!':
            out += "%21";
            break;
        case '#':
            out += "%23";
            break;
        case '%':
            out += "%25";
            break;
        case '/':
            out += "%2F";
            break;
        case ':':
            out += "%3A";
            break;
        case '?':
            out += "%3F";
            break;
        case '@':
            out += "%40";
            break;
        // libcurl refuses an address with a blank in it.
        case ' ':
            out += "%20";
            break;
        default:
            // Nor does it take a control character (a tab or a line feed in
            // a password) as it is.
            if (c.GetValue() < 0x20 || c.GetValue() == 0x7F)
                out += wxString::Format("%%%02X", static_cast<unsigned>(c.GetValue()));
            else
                out += c;
            break;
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
    // The path is names (a file's, from the user's disk or a listing), not
    // an address: a "%" in it is itself.
    url += encodePathBytes(toUtf8(UrlEncodeSegment(path)));
    return url;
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

wxString ftpWorkerCmdBase::UrlEncodeSegment(const wxString& name)
{
    // Only escapes are decoded on the way to the server (the other bytes
    // an address may not hold raw are encoded where it is used, and an
    // escape is kept there as it is): "%" is the one character to take
    // care of.
    wxString segment;
    segment.reserve(name.length());
    for (const wxUniChar c : name) {
        if (c == '%')
            segment += "%25";
        else
            segment += c;
    }
    return segment;
}

wxString ftpWorkerCmdBase::JoinSegment(const wxString& folderAddress, const wxString& name)
{
    return (folderAddress.EndsWith("/") ? folderAddress : folderAddress + "/") +
           UrlEncodeSegment(name);
}

bool ftpWorkerCmdBase::IsSafeSegment(const wxString& name)
{
    const auto safe = [](const std::string& segment) {
        return !segment.empty() && segment != "." && segment != ".." &&
               segment.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
    };
    const std::string bytes = toUtf8(name);
    return safe(bytes) && safe(cmdbase::percentDecoded(bytes));
}

wxString ftpWorkerCmdBase::UrlDecodePath(const wxString& path)
{
    const std::string decoded = cmdbase::percentDecoded(toUtf8(path));
    const wxString text = wxString::FromUTF8(decoded.data(), decoded.size());
    // Bytes that are no UTF-8 text, or control characters, cannot be named
    // in a raw command as the address names them: the path stays as it is
    // (a request for it then fails rather than reaching another place).
    if (text.empty() && !decoded.empty())
        return path;
    for (const char c : decoded)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return path;
    return text;
}
