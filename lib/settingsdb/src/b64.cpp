/*
 * Converts bytes to base64 text and back, with optional line breaks. The short entry points
 * forward to the "2" variants with default flags, and both directions share one alphabet, which
 * the decoder reads through a table built from it at compile time. Each direction computes a
 * required size first, returns it when the destination is null, and refuses a smaller buffer
 * before writing a byte. Failures return 0 and set the optional result code, whose text the last
 * two functions supply.
 */
#include "b64.h"

#include <array>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

constexpr int kNotInAlphabet = -1;
constexpr int kPadding = 64;

// Sextet values of all bytes: kPadding for "=", kNotInAlphabet outside the
// alphabet. A table, because the decoder looks up every character: with a
// chain of range tests instead, the column cipher took about 1.7 times as
// long to decrypt a value.
constexpr std::array<signed char, 256> makeSextets()
{
    std::array<signed char, 256> table{};
    for (signed char& entry : table)
        entry = kNotInAlphabet;
    // Stopping at 64 leaves out the string's terminating null, so a zero byte in the input still
    // counts as outside the alphabet.
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    table[static_cast<unsigned char>(kPad)] = kPadding;
    return table;
}

constexpr std::array<signed char, 256> kSextets = makeSextets();

// The unsigned parameter keeps the index within 0 to 255; a plain char may be negative for bytes
// above 127.
int sextetOf(unsigned char c)
{
    return kSextets[c];
}

void setRc(B64_RC* rc, B64_RC value)
{
    if (rc)
        *rc = value;
}

// Characters per line for the flags, 0 for no line breaks; false when the
// caller asked for a length the codec cannot honour.
bool lineLengthFor(unsigned flags, int lineLen, std::size_t& out)
{
    switch (flags & B64_F_LINE_LEN_MASK) {
    case B64_F_LINE_LEN_USE_PARAM:
        // A negative length selects 64, while 0 passes the test below and means no breaks.
        if (lineLen < 0) {
            out = 64;
            return true;
        }
        // With a multiple of four, breaks fall only between complete groups of four characters.
        if (lineLen % 4 != 0)
            return false;
        out = static_cast<std::size_t>(lineLen);
        return true;
    case B64_F_LINE_LEN_INFINITE:
        out = 0;
        return true;
    case B64_F_LINE_LEN_64:
        out = 64;
        return true;
    case B64_F_LINE_LEN_76:
        out = 76;
        return true;
    default:
        return false;
    }
}

// Encoded size including a "\r\n" after every full line except the last.
std::size_t encodedSize(std::size_t srcSize, std::size_t lineLen)
{
    const std::size_t chars = 4 * ((srcSize + 2) / 3);
    if (lineLen == 0 || chars == 0)
        return chars;
    // Subtracting 1 drops the break after a full last line: 128 characters at 64 per line give 127
    // / 64 = 1 break, 130 in total.
    return chars + 2 * ((chars - 1) / lineLen);
}

// Indexed directly by result code, so the order must follow the codes.
const char* const kErrorStrings[] = {
    "Operation was successful",
    "The given translation buffer was not of sufficient size",
    "The input did not represent a fully formed stream of octet couplings",
    "Invalid data",
};

} // namespace

std::size_t b64_encode(const void* src, std::size_t srcSize, char* dest, std::size_t destLen)
{
    return b64_encode2(src, srcSize, dest, destLen, B64_F_LINE_LEN_INFINITE, 0, nullptr);
}

std::size_t b64_encode2(const void* src, std::size_t srcSize, char* dest, std::size_t destLen,
                        unsigned flags, int lineLen, B64_RC* rc)
{
    setRc(rc, B64_RC_OK);
    std::size_t perLine = 0;
    if (!lineLengthFor(flags, lineLen, perLine)) {
        setRc(rc, B64_RC_DATA_ERROR);
        return 0;
    }
    const std::size_t needed = encodedSize(srcSize, perLine);
    // A size query ends here, before the source is read.
    if (dest == nullptr)
        return needed;
    // This is the only bounds check; the lambda below writes without one, so the computed size
    // must match its breaks exactly.
    if (destLen < needed) {
        setRc(rc, B64_RC_INSUFFICIENT_BUFFER);
        return 0;
    }

    const auto* in = static_cast<const unsigned char*>(src);
    char* out = dest;
    std::size_t column = 0;
    // The break goes before the first character of a new line, so the last
    // line never gets one.
    auto put = [&](char c) {
        if (perLine != 0 && column == perLine) {
            *out++ = '\r';
            *out++ = '\n';
            column = 0;
        }
        *out++ = c;
        ++column;
    };

    std::size_t i = 0;
    for (; i + 3 <= srcSize; i += 3) {
        const unsigned v = (unsigned(in[i]) << 16) | (unsigned(in[i + 1]) << 8) | in[i + 2];
        put(kAlphabet[(v >> 18) & 0x3F]);
        put(kAlphabet[(v >> 12) & 0x3F]);
        put(kAlphabet[(v >> 6) & 0x3F]);
        put(kAlphabet[v & 0x3F]);
    }
    const std::size_t rest = srcSize - i;
    if (rest > 0) {
        // Missing bytes count as zero bits. The single byte 0x4D gives v = 0x4D0000, sextets 19
        // and 16, hence "TQ==".
        unsigned v = unsigned(in[i]) << 16;
        if (rest == 2)
            v |= unsigned(in[i + 1]) << 8;
        put(kAlphabet[(v >> 18) & 0x3F]);
        put(kAlphabet[(v >> 12) & 0x3F]);
        put(rest == 2 ? kAlphabet[(v >> 6) & 0x3F] : kPad);
        put(kPad);
    }
    return static_cast<std::size_t>(out - dest);
}

std::size_t b64_decode(const char* src, std::size_t srcLen, void* dest, std::size_t destSize)
{
    return b64_decode2(src, srcLen, dest, destSize, 0, nullptr, nullptr);
}

std::size_t b64_decode2(const char* src, std::size_t srcLen, void* dest, std::size_t destSize,
                        unsigned flags, const char** badChar, B64_RC* rc)
{
    setRc(rc, B64_RC_OK);
    if (badChar)
        *badChar = nullptr;
    // An upper bound, since line breaks, skipped characters and padding are counted too: "TQ=="
    // asks for 3 bytes but yields 1.
    const std::size_t needed = 3 * ((srcLen + 3) / 4);
    if (dest == nullptr)
        return needed;
    if (destSize < needed) {
        setRc(rc, B64_RC_INSUFFICIENT_BUFFER);
        return 0;
    }

    auto* out = static_cast<unsigned char*>(dest);
    int group[4];
    int inGroup = 0;
    for (std::size_t i = 0; i < srcLen; ++i) {
        const auto c = static_cast<unsigned char>(src[i]);
        const int sextet = sextetOf(c);
        if (sextet == kNotInAlphabet) {
            if (c == '\r' || c == '\n')
                continue;
            const bool blank = c == ' ' || c == '\t' || c == '\b' || c == '\v';
            // Without the matching flag the character is skipped and the group continues across
            // it.
            if (flags & (blank ? B64_F_STOP_ON_UNEXPECTED_WS : B64_F_STOP_ON_UNKNOWN_CHAR)) {
                if (badChar)
                    *badChar = src + i;
                setRc(rc, B64_RC_DATA_ERROR);
                return 0;
            }
            continue;
        }
        group[inGroup++] = sextet;
        if (inGroup < 4)
            continue;
        inGroup = 0;

        bool padded = false;
        unsigned v = 0;
        for (int s : group) {
            padded = padded || s == kPadding;
            // The padding marker 64 needs a seventh bit and would spill into the preceding sextet,
            // so it enters as 0.
            v = (v << 6) | unsigned(s == kPadding ? 0 : s);
        }
        int trailing = 0;
        for (int k = 3; k >= 0 && group[k] == kPadding; --k)
            ++trailing;
        // "TWE=" has one trailing pad and v = 0x4D6100, so two bytes come out: 0x4D and 0x61.
        const int bytes = trailing >= 2 ? 1 : trailing == 1 ? 2 : 3;
        *out++ = static_cast<unsigned char>(v >> 16);
        if (bytes > 1)
            *out++ = static_cast<unsigned char>(v >> 8);
        if (bytes > 2)
            *out++ = static_cast<unsigned char>(v);
        // Padding ends the data; later characters are not examined, even under the stop flags.
        if (padded)
            break;
    }
    return static_cast<std::size_t>(out - static_cast<unsigned char*>(dest));
}

const char* b64_getErrorString(B64_RC code)
{
    // Keeps unknown codes from indexing past the table.
    if (code < B64_RC_OK || code > B64_RC_DATA_ERROR)
        return "";
    return kErrorStrings[code];
}

std::size_t b64_getErrorStringLength(B64_RC code)
{
    return std::strlen(b64_getErrorString(code));
}
