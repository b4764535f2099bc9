/*
 * Exercises the b64 encoder and decoder against fixed vectors, against the openssl program, and
 * over tables of line lengths, flags, buffer sizes and error codes. The helpers call each function
 * twice, first with a null destination to learn the size and then to fill a string of that size.
 * The tests build on them, and where a return code or the position of a bad character matters they
 * call the codec directly. In the table-driven tests SCOPED_TRACE or a streamed code names the
 * failing row.
 */
#include "TestSupport.h"
#include "b64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The return value of the second call, the count written, sets the final length.
std::string encode(const std::string& bytes)
{
    std::string out(b64_encode(bytes.data(), bytes.size(), nullptr, 0), '\0');
    out.resize(b64_encode(bytes.data(), bytes.size(), out.data(), out.size()));
    return out;
}

// Both calls store into rc, so the caller sees the code of the second. The size asked for must be
// exact here, line breaks included, unlike the decoder's, which is an upper bound.
std::string encode2(const std::string& bytes, unsigned flags, int lineLen, B64_RC& rc)
{
    const std::size_t needed =
        b64_encode2(bytes.data(), bytes.size(), nullptr, 0, flags, lineLen, &rc);
    std::string out(needed, '\0');
    const std::size_t written =
        b64_encode2(bytes.data(), bytes.size(), out.data(), out.size(), flags, lineLen, &rc);
    EXPECT_EQ(written, needed);
    out.resize(written);
    return out;
}

// The first call gives an upper bound and the second the true length: "Zg==" asks for 3 bytes and
// yields 1, so the resize is what removes the surplus.
std::string decode(const std::string& text)
{
    std::string out(b64_decode(text.data(), text.size(), nullptr, 0), '\0');
    out.resize(b64_decode(text.data(), text.size(), out.data(), out.size()));
    return out;
}

// Includes the zero byte and values above 127, which would show up code that stops at a terminator
// or indexes with a signed char.
std::string allByteValues()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

struct Rfc4648Case {
    std::string plain;
    std::string encoded;
};

TEST(Base64, Rfc4648VectorsAndNeededSizes)
{
    // The last row passes its length explicitly because its first byte is zero, which would end a
    // plain literal. Its result also contains both + and /.
    const Rfc4648Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("plain of " + std::to_string(c.plain.size()) + " bytes");
        // Each started group of three bytes gives four characters: 5 bytes make 4 * (7 / 3) = 8,
        // and empty input gives 0.
        EXPECT_EQ(b64_encode(c.plain.data(), c.plain.size(), nullptr, 0),
                  4 * ((c.plain.size() + 2) / 3));
        EXPECT_EQ(encode(c.plain), c.encoded);
        // Counts characters without looking at padding, so "Zg==" and "Zm9v" both ask for 3 bytes.
        EXPECT_EQ(b64_decode(c.encoded.data(), c.encoded.size(), nullptr, 0),
                  3 * ((c.encoded.size() + 3) / 4));
        EXPECT_EQ(decode(c.encoded), c.plain);
    }
}

TEST(Base64, AgreesWithOpenSslBothWays)
{
    std::string bytes = allByteValues();
    bytes += "Grüße, 日本語 \x03\x03";
    // Lengths 1, 2 and 3 cover two, one and no padding characters; the others run over many
    // groups.
    for (std::size_t len :
         {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(100), bytes.size()}) {
        SCOPED_TRACE("length " + std::to_string(len));
        const std::string plain = bytes.substr(0, len);
        std::string theirs;
        // With -A openssl writes, and in the decoding call below reads, a single unbroken line, so
        // the texts can be compared as they are.
        ASSERT_EQ(qvtest::runProgram("openssl", {"base64", "-A"}, plain, theirs), 0);
        EXPECT_EQ(encode(plain), theirs);

        std::string decoded;
        ASSERT_EQ(qvtest::runProgram("openssl", {"base64", "-d", "-A"}, encode(plain), decoded), 0);
        EXPECT_EQ(decoded, plain);
    }
}

// The value of lineLen matters with B64_F_LINE_LEN_USE_PARAM; rows with a fixed length pass 0 and
// still get their 64 or 76 characters.
struct LineCase {
    unsigned flags;
    int lineLen;
    std::size_t bytes;
    std::vector<std::size_t> lines; // characters per line
};

TEST(Base64, LineBreaksFollowEveryFullLineButTheLast)
{
    // The expected lines follow from the encoded size: 49 bytes give 68 characters, split 64 + 4,
    // and 120 bytes give 160, split 76 + 76 + 8.
    const LineCase cases[] = {
        {B64_F_LINE_LEN_INFINITE, 0, 100, {136}},
        {B64_F_LINE_LEN_64, 0, 48, {64}}, // exactly one line: no break
        {B64_F_LINE_LEN_64, 0, 49, {64, 4}},
        {B64_F_LINE_LEN_64, 0, 96, {64, 64}},
        {B64_F_LINE_LEN_76, 0, 120, {76, 76, 8}},
        {B64_F_LINE_LEN_USE_PARAM, 8, 13, {8, 8, 4}},
        {B64_F_LINE_LEN_USE_PARAM, -1, 60, {64, 16}}, // negative means 64
        {B64_F_LINE_LEN_USE_PARAM, 0, 60, {80}},      // zero means no breaks
        {B64_F_LINE_LEN_64, 0, 0, {}},
    };
    const std::string source = allByteValues();
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " length " + std::to_string(c.lineLen) +
                     " bytes " + std::to_string(c.bytes));
        const std::string plain = source.substr(0, c.bytes);
        // Starts as an error, so the check for B64_RC_OK proves that the codec stored a code.
        B64_RC rc = B64_RC_DATA_ERROR;
        const std::string text = encode2(plain, c.flags, c.lineLen, rc);
        EXPECT_EQ(rc, B64_RC_OK);

        std::vector<std::size_t> lines;
        std::string unbroken;
        // Splits at CR LF and records each line's length. A break at the very end would add no
        // line here, because start would then equal the text size; the separate check after the
        // loop covers that.
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find("\r\n", start);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            lines.push_back(stop - start);
            unbroken += text.substr(start, stop - start);
            start = end == std::string::npos ? text.size() : end + 2;
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(unbroken, encode(plain));
        EXPECT_FALSE(!text.empty() && text.back() == '\n') << "no break after the last line";

        // Both decoders skip the breaks, even with the strict flags.
        EXPECT_EQ(decode(text), plain);
        // This size counts the line break characters too, so it may exceed the plain length, and
        // the resize trims it.
        std::string out(b64_decode(text.data(), text.size(), nullptr, 0), '\0');
        // Starts non-null to show that a successful decode resets the pointer.
        const char* bad = text.data();
        out.resize(b64_decode2(text.data(), text.size(), out.data(), out.size(),
                               B64_F_STOP_ON_BAD_CHAR, &bad, &rc));
        EXPECT_EQ(out, plain);
        EXPECT_EQ(rc, B64_RC_OK);
        EXPECT_EQ(bad, nullptr);
    }
}

TEST(Base64, LineLengthTheCodecCannotHonourIsRefused)
{
    const std::string plain = "some bytes to encode";
    const struct {
        unsigned flags;
        int lineLen;
    } cases[] = {{B64_F_LINE_LEN_USE_PARAM, 6}, {B64_F_LINE_LEN_USE_PARAM, 1}, {4, 0}, {0x0F, 64}};
    // A length of 6 or 1 cannot hold whole groups of four characters, whereas 8 is accepted in the
    // test before. Each row must be refused both when asking for the size and when encoding, so rc
    // is reset in between.
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " length " + std::to_string(c.lineLen));
        B64_RC rc = B64_RC_OK;
        EXPECT_EQ(b64_encode2(plain.data(), plain.size(), nullptr, 0, c.flags, c.lineLen, &rc), 0u);
        EXPECT_EQ(rc, B64_RC_DATA_ERROR);
        char out[256];
        rc = B64_RC_OK;
        EXPECT_EQ(b64_encode2(plain.data(), plain.size(), out, sizeof out, c.flags, c.lineLen, &rc),
                  0u);
        EXPECT_EQ(rc, B64_RC_DATA_ERROR);
    }
}

TEST(Base64, DestinationTooSmallGivesZeroAndCodeOne)
{
    // Seven bytes encode to 12 characters, so 11 is one too few. Exactly 12 is enough, as no
    // terminating zero is written, and the string below is therefore built with its length.
    const std::string plain = "abcdefg";
    char text[12];
    B64_RC rc = B64_RC_OK;
    EXPECT_EQ(b64_encode2(plain.data(), plain.size(), text, 11, B64_F_LINE_LEN_INFINITE, 0, &rc),
              0u);
    EXPECT_EQ(rc, B64_RC_INSUFFICIENT_BUFFER);
    EXPECT_EQ(b64_encode(plain.data(), plain.size(), text, 11), 0u);
    EXPECT_EQ(b64_encode2(plain.data(), plain.size(), text, 12, B64_F_LINE_LEN_INFINITE, 0, &rc),
              12u);
    EXPECT_EQ(rc, B64_RC_OK);
    EXPECT_EQ(std::string(text, 12), "YWJjZGVmZw==");

    // The decoder sizes from the character count, whatever the padding says.
    unsigned char bytes[9];
    // Twelve characters call for 9 bytes although just 7 come out, so a buffer of 8 is refused.
    EXPECT_EQ(b64_decode(text, 12, bytes, 8), 0u);
    // The pointer for the bad character is optional; null is passed when its position is of no
    // interest.
    EXPECT_EQ(b64_decode2(text, 12, bytes, 8, 0, nullptr, &rc), 0u);
    EXPECT_EQ(rc, B64_RC_INSUFFICIENT_BUFFER);
    EXPECT_EQ(b64_decode2(text, 12, bytes, 9, 0, nullptr, &rc), 7u);
    EXPECT_EQ(rc, B64_RC_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 7), plain);
}

struct DecodeCase {
    std::string text;
    unsigned flags;
    std::string plain;    // when accepted
    std::ptrdiff_t badAt; // position of the refused character, -1 when accepted
};

TEST(Base64, DecodingSkipsOrRefusesCharactersAsTheFlagsSay)
{
    // The two flags refuse different characters. The unknown-character flag stops at * and at
    // bytes outside ASCII but lets a space pass, while the whitespace flag stops at space, tab, \v
    // and \b but lets * pass. CR and LF are skipped under either.
    const DecodeCase cases[] = {
        {"Zm9v*YmFy", 0, "foobar", -1},
        {"Zm9v*YmFy", B64_F_STOP_ON_UNKNOWN_CHAR, "", 4},
        {"Zm9v*YmFy", B64_F_STOP_ON_UNEXPECTED_WS, "foobar", -1},
        {"Zm9v YmFy", 0, "foobar", -1},
        {"Zm9v YmFy", B64_F_STOP_ON_UNKNOWN_CHAR, "foobar", -1},
        {"Zm9v YmFy", B64_F_STOP_ON_UNEXPECTED_WS, "", 4},
        {"Zm9vYm\tFy", B64_F_STOP_ON_UNEXPECTED_WS, "", 6},
        {"Zm9vYmF\vy", B64_F_STOP_ON_UNEXPECTED_WS, "", 7},
        {"Z\bm9vYmFy", B64_F_STOP_ON_UNEXPECTED_WS, "", 1},
        {"Zm9v\r\nYmFy\n", B64_F_STOP_ON_BAD_CHAR, "foobar", -1},
        {"Zm9v\xc3\xa9YmFy", B64_F_STOP_ON_UNKNOWN_CHAR, "", 4},
        {"Zm9v\xc3\xa9YmFy", 0, "foobar", -1},
        {"Zg==Zm9v", 0, "f", -1}, // stops after the first padded group
        {"Zm8=Zm9v", 0, "fo", -1},
        {"Zm9vYm", 0, "foo", -1}, // an incomplete last group gives nothing
        {"Zm9vY", 0, "foo", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\" flags " + std::to_string(c.flags));
        std::string out(b64_decode(c.text.data(), c.text.size(), nullptr, 0), '\0');
        const char* bad = nullptr;
        B64_RC rc = B64_RC_OK;
        const std::size_t n =
            b64_decode2(c.text.data(), c.text.size(), out.data(), out.size(), c.flags, &bad, &rc);
        if (c.badAt < 0) {
            EXPECT_EQ(rc, B64_RC_OK);
            EXPECT_EQ(bad, nullptr);
            EXPECT_EQ(out.substr(0, n), c.plain);
        } else {
            // A refusal reports no bytes, even when whole groups came before the bad character.
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(rc, B64_RC_DATA_ERROR);
            ASSERT_NE(bad, nullptr);
            // The pointer leads into the caller's text, so the difference is an offset: the tab in
            // "Zm9vYm\tFy" is at 6.
            EXPECT_EQ(bad - c.text.data(), c.badAt);
        }
        // Plain b64_decode must act like b64_decode2 with no flags set.
        if (c.flags == 0) {
            EXPECT_EQ(decode(c.text), c.plain);
        }
    }
}

TEST(Base64, ErrorStrings)
{
    // The codes are kept as int so that the table can include 4 and -1, which have no message and
    // must give an empty string of length 0.
    const struct {
        int code;
        std::string text;
    } cases[] = {
        {0, "Operation was successful"},
        {1, "The given translation buffer was not of sufficient size"},
        {2, "The input did not represent a fully formed stream of octet couplings"},
        {3, "Invalid data"},
        {4, ""},
        {-1, ""},
    };
    for (const auto& c : cases) {
        const auto code = static_cast<B64_RC>(c.code);
        EXPECT_EQ(b64_getErrorString(code), c.text) << c.code;
        EXPECT_EQ(b64_getErrorStringLength(code), c.text.size()) << c.code;
    }
}

} // namespace
