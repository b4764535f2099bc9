// Fuzz target for the transfer engine's address encoder: any text a user or
// a remote listing can make part of an address. Each encoding must give
// text libcurl takes as it is meant, that decodes to the input, and the
// address shown in the log must never show a password.

#include "FuzzSupport.h"
#include "ftpWorkerCmdBase.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string utf8(const wxString& text)
{
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Percent-decoding; false for a "%" without two hexadecimal digits.
bool decode(const std::string& text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)
            return false;
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    return true;
}

bool unreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Nothing libcurl would refuse or read as part of the address's syntax.
bool onlyEncoded(const std::string& text, const char* alsoAllowed)
{
    for (const char c : text)
        if (!unreserved(c) && c != '%' && std::string(alsoAllowed).find(c) == std::string::npos)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::start();
    const wxString text = fuzzsupport::replyText(data, size);
    const std::string bytes = utf8(text);
    std::string decoded;

    const std::string asText = utf8(ftpWorkerCmdBase::UrlEncodeText(text));
    FUZZ_CHECK(onlyEncoded(asText, ""));
    FUZZ_CHECK(decode(asText, decoded) && decoded == bytes);

    const std::string asPath = utf8(ftpWorkerCmdBase::UrlEncodePath(text));
    FUZZ_CHECK(onlyEncoded(asPath, "/"));
    FUZZ_CHECK(decode(asPath, decoded));
    // A path is never encoded twice.
    FUZZ_CHECK(utf8(ftpWorkerCmdBase::UrlEncodePath(wxString::FromUTF8(asPath))) == asPath);

    const wxString credential = ftpWorkerCmdBase::UrlEncodeCredential(text);
    const std::string asCredential = utf8(credential);
    for (const char c : asCredential)
        FUZZ_CHECK(std::string("!#/:?@ ").find(c) == std::string::npos &&
                   static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    FUZZ_CHECK(decode(asCredential, decoded) && decoded == bytes);

    // The input as a whole address, and as a user and password put into one.
    const wxString masked = ftpWorkerCmdBase::MaskCredentials(text);
    FUZZ_CHECK(ftpWorkerCmdBase::MaskCredentials(masked) == masked);
    const wxString address = "ftp://user:" + credential + "@host:21/dir/";
    const wxString shown = ftpWorkerCmdBase::MaskCredentials(address);
    FUZZ_CHECK(shown == "ftp://***:***@host:21/dir/");

    (void)ftpWorkerCmdBase::BuildUrl(text);
    (void)ftpWorkerCmdBase::MakeCurlUrl(text, text);
    // The host part of an address stays as it was; a path joined on is
    // encoded as a path whose "%" is a character of its names, so libcurl
    // decodes it back to the names.
    const std::string joined = ftpWorkerCmdBase::MakeCurlUrl("sftp://host:22/base/", text);
    const std::string asNames =
        utf8(ftpWorkerCmdBase::UrlEncodePath(ftpWorkerCmdBase::UrlEncodeSegment(text)));
    FUZZ_CHECK(joined == "sftp://host:22/base/" + asNames);
    FUZZ_CHECK(decode(asNames, decoded) && decoded == bytes);
    return 0;
}
