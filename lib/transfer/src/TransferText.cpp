/*
 * Decides how a server's bytes become text: strict UTF-8 where the whole input fits, Latin-1
 * otherwise, and checks that a text has only code points that UTF encodings can carry.
 */
#include "TransferText.h"

#include <wx/strconv.h>

namespace transfertext {

bool IsWellFormedUtf8(const char* data, std::size_t length)
{
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t size = 0;
        // The allowed range of the second byte; some lead bytes narrow it below.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            size = 2;
        } else if (c == 0xE0) {
            size = 3;
            // Shuts out overlong forms: E0 9F BF would be U+07FF, which fits in two bytes.
            low = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            size = 3;
        } else if (c == 0xED) {
            size = 3;
            high = 0x9F; // no surrogates
        } else if (c == 0xF0) {
            size = 4;
            low = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            size = 4;
        } else if (c == 0xF4) {
            size = 4;
            high = 0x8F; // nothing past U+10FFFF
        } else {
            return false;
        }
        // The length test comes first, so a sequence cut off at the end is refused before its
        // missing bytes are read.
        if (length - i < size || s[i + 1] < low || s[i + 1] > high)
            return false;
        for (std::size_t k = 2; k < size; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return false;
        i += size;
    }
    return true;
}

bool IsEncodable(const wxString& text)
{
    for (const wxUniChar c : text) {
        const auto value = static_cast<unsigned long>(c.GetValue());
        if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
            return false;
    }
    return true;
}

wxString FromReplyBytes(const char* data, std::size_t length)
{
    if (length == 0)
        return wxString();
    if (IsWellFormedUtf8(data, length))
        return wxString::FromUTF8(data, length);
    // Latin-1 has a character for each byte value: a lone E9 becomes U+00E9.
    return wxString(data, wxConvISO8859_1, length);
}

} // namespace transfertext
