#include "QVUtils.h"

#include <json/json.h>
#include <wx/strconv.h>

#include <memory>

namespace {

// True when `len` bytes at `p` are well-formed UTF-8 as RFC 3629 defines it.
// The base library's decoder lets some ill-formed input through (overlong
// three-byte forms, encoded surrogates, values above U+10FFFF), and a text
// holding such values later trips its encoder, so we check first.
bool isWellFormedUtf8(const unsigned char* p, std::size_t len)
{
    std::size_t i = 0;
    while (i < len) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        unsigned char lo = 0x80; // allowed range of the second byte
        unsigned char hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            if (b == 0xE0)
                lo = 0xA0; // overlong below U+0800
            else if (b == 0xED)
                hi = 0x9F; // U+D800..U+DFFF
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            if (b == 0xF0)
                lo = 0x90; // overlong below U+10000
            else if (b == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false; // continuation byte, C0, C1 or F5..FF
        }
        if (len - i <= extra)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (std::size_t k = 2; k <= extra; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

// True when every character of the text is a Unicode scalar value, i.e.
// something UTF-8 can carry.
bool holdsOnlyScalarValues(const wxString& str)
{
    if constexpr (sizeof(wchar_t) == 4) {
        for (const wxUniChar ch : str) {
            const wxUint32 cp = static_cast<wxUint32>(ch.GetValue());
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
        }
    }
    // With 16-bit characters surrogates come in pairs and the converter
    // itself rejects unpaired ones.
    return true;
}

} // namespace

std::string WxStrToStr(const wxString& str)
{
    if (!holdsOnlyScalarValues(str))
        return std::string();
    const wxScopedCharBuffer buf = str.utf8_str();
    if (!buf.data())
        return std::string();
    // By its length: an embedded U+0000 is one 0 byte of the text, not its
    // end, so nothing after it is lost.
    return std::string(buf.data(), buf.length());
}

wxString StrToWxStr(const std::string& str)
{
    // By its length, as WxStrToStr writes it: a 0 byte is U+0000 and the
    // text goes on after it, so what was stored comes back whole.
    if (str.empty())
        return wxString();
    if (!isWellFormedUtf8(reinterpret_cast<const unsigned char*>(str.data()), str.size()))
        return wxString();
    return wxString(str.data(), wxMBConvStrictUTF8(), str.size());
}

bool parsePageJson(const wxString& text, Json::Value& value)
{
    const std::string bytes = WxStrToStr(text);
    if (bytes.empty())
        return false;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(bytes.data(), bytes.data() + bytes.size(), &value, &errors);
    } catch (const Json::Exception&) {
        return false;
    }
}

void replaceStandardString(wxString& subject, const wxString& search, const wxString& replace)
{
    if (search.empty())
        return;
    size_t pos = subject.find(search);
    while (pos != wxString::npos) {
        subject.replace(pos, search.length(), replace);
        pos = subject.find(search, pos + replace.length());
    }
}

wxString encodeUrlChars(const wxString& str)
{
    static const char hexDigits[] = "0123456789ABCDEF";

    // Byte for byte, every letter as it stands: a web server decodes the
    // address back to these bytes and looks for a file or folder of exactly
    // that name, and on this platform names keep their letters as written.
    const std::string bytes = WxStrToStr(str);
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                                (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' ||
                                b == '~';
        if (unreserved) {
            out += static_cast<char>(b);
        } else {
            out += '%';
            out += hexDigits[b >> 4];
            out += hexDigits[b & 0x0F];
        }
    }
    // Pure ASCII by construction.
    return wxString::FromAscii(out.c_str());
}

wxString ObfuscateString(const wxString& str, std::int32_t shift)
{
    constexpr std::int64_t first = 33; // "!"
    constexpr std::int64_t last = 126; // "~"
    constexpr std::int64_t span = last - first + 1;

    // Non-negative shift in 0..93, so that the sum below never goes negative
    // and never overflows, whatever the caller passes.
    const std::int64_t normalized = ((static_cast<std::int64_t>(shift) % span) + span) % span;

    wxString result;
    result.reserve(str.length());
    for (const wxUniChar ch : str) {
        const std::int64_t c = static_cast<std::int64_t>(ch.GetValue());
        if (c >= first && c <= last)
            result += wxUniChar(static_cast<wxUint32>(first + (c - first + normalized) % span));
        else
            result += ch;
    }
    return result;
}

wxString installedThemeFileName(const wxString& fileName)
{
    const wxString extension = ".qvt";
    if (fileName.length() > extension.length() &&
        fileName.Right(extension.length()).Lower() == extension)
        return fileName.Left(fileName.length() - extension.length()) + extension;
    return fileName + extension;
}
