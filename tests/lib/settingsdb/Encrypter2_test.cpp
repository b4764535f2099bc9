/*
 * Checks that CEncrypter2 turns text into Base64 of Blowfish cipher text in CFB mode and back. On
 * the way in, the text is filled with 0x03 bytes to the next multiple of 8, encrypted from an
 * all-zero start block and encoded without line breaks. On the way out, the steps run in reverse
 * and the text ends before the first 0x03. The expected results are rebuilt outside the class,
 * with CBlowFish and the b64 functions and with the openssl program, so a change to the stored
 * format shows up even when encryption and decryption still agree with each other.
 */
#include "BlowFish.h"
#include "Encrypter2.h"
#include "TestSupport.h"
#include "b64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Shorter than 56 bytes, so every byte of it counts.
const std::string kKey = "k3y-For-Th3-Column-Cipher";

// UTF-8 texts of the lengths that matter around the 8-byte block and the
// 3-byte Base64 group.
const std::vector<std::string> kTexts = {
    "a",
    "1234567",  // 7 bytes: one pad byte
    "12345678", // 8 bytes: a whole block of padding
    "123456789",
    "0123456789abcdef",        // 16 bytes
    "22 bytes of plain text",  // m = 24, a multiple of 3
    "23 bytes of plain text.", // m = 24: the pad byte is the last decoded byte
    "Gr\xc3\xbc\xc3\x9f"
    "e aus K\xc3\xb6ln",
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x94\x91 secret",
    std::string("nul\0inside", 10),
    "p@ss w0rd with \"quotes\", 'ticks' and \\ backslashes",
    std::string(1000, 'x'),
};

// The first call has no buffer and only asks for a size. The second one decodes, and its return
// value trims the string to the bytes really produced.
std::string base64Decode(const std::string& text)
{
    std::string out(b64_decode(text.data(), text.size(), nullptr, 0), '\0');
    out.resize(b64_decode(text.data(), text.size(), out.data(), out.size()));
    return out;
}

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char byte : bytes) {
        // Without the cast, a byte such as 0xC3 could be negative as a char, and the shifted value
        // would index before the digits.
        const auto b = static_cast<unsigned char>(byte);
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

// The padding rule written out independently of the class. It adds 1 to 8 bytes and never none: 7
// bytes become 8, but 8 become 16.
std::string padded(const std::string& text)
{
    const std::size_t m = text.size() - text.size() % 8 + 8;
    return text + std::string(m - text.size(), '\x03');
}

// An empty result is the only sign of an unusable key; nothing is thrown or printed.
TEST(Encrypter2, EmptyTextsAndEmptyKeysGiveEmptyText)
{
    const CEncrypter2 enc(kKey);
    EXPECT_EQ(enc.Encrypt(""), "");
    EXPECT_EQ(enc.DeEncrypt(""), "");

    testing::internal::CaptureStderr();
    // The braces matter: with std::string() this line would declare a function.
    const CEncrypter2 noKey(std::string{});
    // The pointer is valid, so it is the length of zero that makes this key empty.
    const CEncrypter2 noBytes(reinterpret_cast<const unsigned char*>("x"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no cipher is made for an empty key";
    for (const CEncrypter2* e : {&noKey, &noBytes}) {
        EXPECT_EQ(e->Encrypt("text"), "");
        // The input is real cipher text from a working object, so the empty result comes from the
        // missing key and not from bad input.
        EXPECT_EQ(e->DeEncrypt(enc.Encrypt("text")), "");
    }
}

TEST(Encrypter2, RoundTripAndCipherTextShape)
{
    const CEncrypter2 enc(kKey);
    for (const auto& text : kTexts) {
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes");
        const std::string cipher = enc.Encrypt(text);
        EXPECT_EQ(enc.DeEncrypt(cipher), text);

        const std::size_t n = text.size();
        // The padded length m gives 4 characters per started group of 3 bytes. For n = 7, m is 8,
        // which makes 12 characters with one '='; for n = 8, m is 16, which makes 24 characters
        // with two; for n = 22, m is 24, which makes 32 with none.
        const std::size_t m = n - n % 8 + 8;
        EXPECT_EQ(cipher.size(), 4 * ((m + 2) / 3));
        const std::size_t pads = m % 3 == 0 ? 0 : 3 - m % 3;
        // find returns the first '=', so this also rules out one before the end.
        EXPECT_EQ(cipher.find('='), pads == 0 ? std::string::npos : cipher.size() - pads);
        EXPECT_EQ(cipher.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(base64Decode(cipher).size(), m);

        // Same text, same key: same cipher text, also from another object.
        EXPECT_EQ(enc.Encrypt(text), cipher);
        // Equal output needs a fixed start block and no state carried over from earlier calls.
        EXPECT_EQ(CEncrypter2(kKey).Encrypt(text), cipher);
    }
}

// Fixed numbers for the two sides of a block boundary, independent of the formulas in the test
// above.
TEST(Encrypter2, BlockBoundaryLengths)
{
    const CEncrypter2 enc(kKey);
    const std::string seven = enc.Encrypt("1234567");
    EXPECT_EQ(seven.size(), 12u);
    EXPECT_EQ(seven.back(), '=');
    // Together with the check before it, this means exactly one '='.
    EXPECT_NE(seven[10], '=');

    const std::string eight = enc.Encrypt("12345678");
    EXPECT_EQ(eight.size(), 24u);
    EXPECT_EQ(eight.substr(22), "==");
    EXPECT_NE(eight[21], '=');
}

TEST(Encrypter2, FormatIsPaddedCfbFromZeroBlockInBase64)
{
    const CEncrypter2 enc(kKey);
    const CBlowFish bf(reinterpret_cast<const unsigned char*>(kKey.data()), kKey.size(),
                       SBlock(0, 0));
    for (const auto& text : kTexts) {
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes");
        // Decrypted with the bare cipher instead of DeEncrypt, which would cut the padding off and
        // hide its value and length.
        std::string bytes = base64Decode(enc.Encrypt(text));
        bf.Decrypt(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), CBlowFish::CFB);
        EXPECT_EQ(bytes, padded(text));
    }
}

// The padding length is not stored, so a 0x03 in the text cannot be told from padding, and the
// text is lost from there on.
TEST(Encrypter2, PadByteInsideTheTextCutsItThere)
{
    const CEncrypter2 enc(kKey);
    // The literal is split because a hex escape takes every hex digit that follows: "\x03b" would
    // be one character.
    EXPECT_EQ(enc.DeEncrypt(enc.Encrypt("a\x03"
                                        "b")),
              "a");
    EXPECT_EQ(enc.DeEncrypt(enc.Encrypt("\x03starts with it")), "");
    EXPECT_EQ(enc.DeEncrypt(enc.Encrypt("0123456789\x03")), "0123456789");
}

// Cipher text made without the pad bytes, as another application may store
// it: decryption then follows the fixed rules of the shared format.
TEST(Encrypter2, UnpaddedCipherTextFollowsTheSharedTruncationRules)
{
    const CEncrypter2 enc(kKey);
    const CBlowFish bf(reinterpret_cast<const unsigned char*>(kKey.data()), kKey.size(),
                       SBlock(0, 0));
    // Takes the text by value since CFB encrypts in place. Returns the raw cipher bytes along with
    // their Base64 form; CFB keeps the length, so no padding is needed.
    auto rawCipherText = [&](std::string plain) {
        bf.Encrypt(reinterpret_cast<unsigned char*>(plain.data()), plain.size(), CBlowFish::CFB);
        std::string text(b64_encode(plain.data(), plain.size(), nullptr, 0), '\0');
        text.resize(b64_encode(plain.data(), plain.size(), text.data(), text.size()));
        return std::make_pair(plain, text);
    };

    // 24 bytes, 32 characters: the decoder is asked for 24 bytes and only the
    // first 23 can become text.
    const std::string plain24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
    EXPECT_EQ(enc.DeEncrypt(rawCipherText(plain24).second), plain24.substr(0, 23));

    // 16 bytes, 24 characters: 18 bytes asked for, the two the decoder leaves
    // are 0x03, and byte 16 decrypts against the key stream of the next block.
    const std::string plain16 = "abcdefghijklmnop";
    const auto [cipher16, text16] = rawCipherText(plain16);
    ASSERT_EQ(text16.size(), 24u);
    auto byte = [&](std::size_t i) {
        // Going through unsigned char prevents sign extension, which would set all higher bits
        // when the bytes are joined below.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(cipher16[i]));
    };
    // In CFB the previous cipher block, encrypted once more, is the key stream for the next. Bytes
    // 8 to 15 are that block here, joined with the first byte highest.
    SBlock stream((byte(8) << 24) | (byte(9) << 16) | (byte(10) << 8) | byte(11),
                  (byte(12) << 24) | (byte(13) << 16) | (byte(14) << 8) | byte(15));
    bf.Encrypt(stream);
    // The top byte of the left half is the key stream for byte 16, and the cipher byte there is
    // 0x03.
    const char extra = static_cast<char>((stream.m_uil >> 24) ^ 0x03);
    // 18 bytes asked for leave at most 17 as text, hence one extra character. If that character
    // happens to be 0x03, it ends the text and only the 16 remain.
    EXPECT_EQ(enc.DeEncrypt(text16), extra == '\x03' ? plain16 : plain16 + extra);
}

TEST(Encrypter2, KeysLongerThan56BytesEqualTheirFirst56)
{
    std::string key56;
    for (int i = 0; i < 56; ++i)
        key56 += static_cast<char>('0' + i % 75);
    // The two keys share 56 bytes and differ in both content and length after that.
    const std::string longA = key56 + "first tail";
    const std::string longB = key56 + "another, longer tail of the key";
    const std::string text = "the same secret";

    const std::string expected = CEncrypter2(key56).Encrypt(text);
    EXPECT_EQ(CEncrypter2(longA).Encrypt(text), expected);
    EXPECT_EQ(CEncrypter2(longB).Encrypt(text), expected);
    EXPECT_EQ(CEncrypter2(longB).DeEncrypt(expected), text);
    // One byte less gives another result, so the 56th byte is still part of the key.
    EXPECT_NE(CEncrypter2(key56.substr(0, 55)).Encrypt(text), expected);

    // The byte-array form is the same cipher as the text form.
    const CEncrypter2 fromBytes(reinterpret_cast<const unsigned char*>(longA.data()), longA.size());
    EXPECT_EQ(fromBytes.Encrypt(text), expected);
}

TEST(Encrypter2, LineBreaksInsideCipherTextAreSkipped)
{
    const CEncrypter2 enc(kKey);
    for (const auto& text : kTexts) {
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes");
        const std::string cipher = enc.Encrypt(text);
        std::string wrapped, scattered;
        for (std::size_t i = 0; i < cipher.size(); ++i) {
            // The first string is broken between groups of four characters, the second before
            // positions 3, 10, 17 and so on, which also falls inside groups.
            if (i > 0 && i % 4 == 0)
                wrapped += "\r\n";
            wrapped += cipher[i];
            if (i % 7 == 3)
                scattered += '\n';
            scattered += cipher[i];
        }
        EXPECT_EQ(enc.DeEncrypt(wrapped), text);
        EXPECT_EQ(enc.DeEncrypt(scattered + "\r\n"), text);
    }
}

TEST(Encrypter2, ForeignCipherTextGivesMeaninglessTextNotAnError)
{
    const CEncrypter2 enc(kKey);
    const std::string cipher = enc.Encrypt("my secret");
    EXPECT_NE(CEncrypter2("another key").DeEncrypt(cipher), "my secret");

    // Any input, of any length, decrypts to at most 3 * ceil(k / 4) - 1 bytes.
    const std::string junk = "%%not base64 at all, \x01\x02\xff==AAAA//++";
    for (std::size_t k = 1; k <= junk.size(); ++k) {
        const std::string text = enc.DeEncrypt(junk.substr(0, k));
        // k = 1 allows 2 bytes and k = 5 allows 5. The loop starts at 1 because for k = 0 the
        // unsigned subtraction would wrap round to a huge limit.
        EXPECT_LE(text.size(), 3 * ((k + 3) / 4) - 1) << k;
    }
}

// OpenSSL's enc command uses 16-byte Blowfish keys: our cipher under 16-byte
// keys must produce the very bytes it does.
class Encrypter2OpenSsl : public testing::Test {
protected:
    // Runs raw CFB with the key in hex and a zero start block. Blowfish sits in OpenSSL's legacy
    // provider; naming that one stops the default provider from loading by itself, so both are
    // listed. CFB adds no padding, so the output is as long as the input.
    static std::string opensslCfb(const std::string& key, const std::string& input, bool decrypt)
    {
        std::string out;
        const int status = decrypt
                               ? qvtest::runProgram("openssl",
                                                    {"enc", "-d", "-bf-cfb", "-provider", "legacy",
                                                     "-provider", "default", "-K", toHex(key),
                                                     "-iv", "0000000000000000", "-nosalt"},
                                                    input, out)
                               : qvtest::runProgram("openssl",
                                                    {"enc", "-bf-cfb", "-provider", "legacy",
                                                     "-provider", "default", "-K", toHex(key),
                                                     "-iv", "0000000000000000", "-nosalt"},
                                                    input, out);
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
        EXPECT_EQ(status, 0) << "openssl enc failed";
        return out;
    }

    static std::string opensslBase64(const std::string& input)
    {
        std::string out;
        // -A keeps the Base64 text on one line, as Encrypt does.
        EXPECT_EQ(qvtest::runProgram("openssl", {"base64", "-A"}, input, out), 0);
        return out;
    }
};

TEST_F(Encrypter2OpenSsl, CfbBytesAndCipherTextsMatch)
{
    // The second key begins with a zero byte and has bytes above 0x7F, so it needs the explicit
    // length and would show any handling as a C string.
    const std::string keys[] = {
        "0123456789abcdef",
        std::string("\x00\xff\x10\x80 key \x03\x7f\xfe\x01\x02\x03\x04", 16),
    };
    const std::vector<std::string> texts = {kTexts[0], kTexts[1], kTexts[2], kTexts[3],
                                            kTexts[4], kTexts[7], kTexts[8], std::string(33, 'z')};
    for (const auto& key : keys) {
        ASSERT_EQ(key.size(), 16u);
        const CEncrypter2 enc(key);
        const CBlowFish bf(reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                           SBlock(0, 0));
        for (const auto& text : texts) {
            SCOPED_TRACE("key " + toHex(key) + " text of " + std::to_string(text.size()) +
                         " bytes");
            // Padded by hand because openssl gets no padding rule from us; both sides must start
            // from the same bytes.
            const std::string plain = padded(text);
            const std::string theirs = opensslCfb(key, plain, false);

            std::string ours = plain;
            bf.Encrypt(reinterpret_cast<unsigned char*>(ours.data()), ours.size(), CBlowFish::CFB);
            EXPECT_EQ(toHex(ours), toHex(theirs));

            const std::string cipherText = enc.Encrypt(text);
            // From here on the whole path is compared, first our text against theirs, then each
            // side decrypting what the other produced.
            EXPECT_EQ(cipherText, opensslBase64(theirs));
            EXPECT_EQ(enc.DeEncrypt(opensslBase64(theirs)), text);
            EXPECT_EQ(opensslCfb(key, base64Decode(cipherText), true), plain);
        }
    }
}

} // namespace
