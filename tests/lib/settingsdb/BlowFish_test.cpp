/*
 * Checks CBlowFish against known cipher texts and against its own inverse, both on single SBlock
 * values and on byte buffers in ECB, CBC and CFB mode. The helpers turn hex strings into keys,
 * buffers and blocks and back, so expected values can stay readable text. The vector tests pin
 * exact output; the later ones cover what vectors cannot show: repeatable calls, unknown modes,
 * and odd key and buffer lengths. Ciphers are built inside the tests and share no state between
 * them. Problems with lengths are seen only as printed text, so those tests capture stdout or
 * stderr before the call.
 */
#include "BlowFish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Takes two digits per byte. The bound i + 1 < size drops an unpaired last digit, so "ABC" yields
// the single byte 0xAB, and an empty string yields no bytes.
Bytes fromHex(const std::string& hex)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Writes the high nibble first and uses upper-case digits, because the results are compared as
// strings with the upper-case cipher texts in the tables.
std::string toHex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

// The first eight digits become the first half of the block and the next eight the second:
// "0123456789ABCDEF" gives 0x01234567 and 0x89ABCDEF. Digits after the sixteenth are ignored.
SBlock blockFromHex(const std::string& hex)
{
    return SBlock(static_cast<std::uint32_t>(std::stoul(hex.substr(0, 8), nullptr, 16)),
                  static_cast<std::uint32_t>(std::stoul(hex.substr(8, 8), nullptr, 16)));
}

// The chain block matters only to the chained modes, so ECB and single-block tests leave it at
// zero. Callers pass temporary keys, which are gone once this returns; the cipher must therefore
// be finished with the key bytes by then.
CBlowFish makeCipher(const Bytes& key, const SBlock& chain = SBlock(0, 0))
{
    return CBlowFish(key.data(), key.size(), chain);
}

// All three strings are 16 digits, that is 8 bytes: an 8-byte key and one block before and after
// encryption.
struct EcbVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Eric Young's published ECB test vectors.
const EcbVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(BlowFish, PublishedEcbVectorsOnBlocksAndBuffers)
{
    for (const auto& v : kEcbVectors) {
        // One test walks the whole table, so the trace is what tells which row failed.
        SCOPED_TRACE(std::string("key ") + v.key + " plain " + v.plain);
        const CBlowFish bf = makeCipher(fromHex(v.key));

        // The block is changed in place, so Decrypt below works on the real output of Encrypt and
        // not on the table's cipher text.
        SBlock block = blockFromHex(v.plain);
        bf.Encrypt(block);
        EXPECT_EQ(block, blockFromHex(v.cipher));
        bf.Decrypt(block);
        EXPECT_EQ(block, blockFromHex(v.plain));

        // The buffer form maps bytes to the block big-endian.
        Bytes buf = fromHex(v.plain);
        // With a buffer of exactly one block, ECB has to agree with the block call above.
        bf.Encrypt(buf.data(), buf.size(), CBlowFish::ECB);
        EXPECT_EQ(toHex(buf), v.cipher);
        bf.Decrypt(buf.data(), buf.size(), CBlowFish::ECB);
        EXPECT_EQ(toHex(buf), v.plain);
    }
}

TEST(BlowFish, PublishedVariableKeyLengthVectors)
{
    // Keys are the first 1 to 24 bytes of this key; the plain block is fixed.
    const Bytes key = fromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    // Entry len - 1 belongs to a key of len bytes, so this list needs as many entries as the key
    // has bytes, 24.
    const char* const expected[] = {
        "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
        "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
        "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
        "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
        "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
        "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
    };
    for (std::size_t len = 1; len <= key.size(); ++len) {
        SCOPED_TRACE("key length " + std::to_string(len));
        const CBlowFish bf(key.data(), len);
        SBlock block = blockFromHex("FEDCBA9876543210");
        bf.Encrypt(block);
        EXPECT_EQ(block, blockFromHex(expected[len - 1]));
    }
}

// Eric Young's chained-mode vectors: 16-byte key, initial block FEDCBA9876543210.
struct ChainedVector {
    // Passed straight on as the mode argument of Encrypt and Decrypt.
    int mode;
    // A std::string and not a char pointer, since the text contains zero bytes that would end a C
    // string early.
    std::string plain;
    const char* cipher;
};

TEST(BlowFish, PublishedChainedModeVectors)
{
    const Bytes key = fromHex("0123456789ABCDEFF0E1D2C3B4A59687");
    const SBlock iv = blockFromHex("FEDCBA9876543210");
    // The explicit length keeps the four trailing zeros. Without it the string would stop after 28
    // characters, which is not a multiple of the 8-byte block.
    const std::string text("7654321 Now is the time for \0\0\0\0", 32);
    const ChainedVector vectors[] = {
        {CBlowFish::CBC, text, "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"},
        {CBlowFish::CFB, text.substr(0, 24), "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200"},
    };
    // One cipher serves both modes and both directions. This works only because a call starts
    // again from the initial block instead of from where the previous call ended.
    const CBlowFish bf = makeCipher(key, iv);
    for (const auto& v : vectors) {
        SCOPED_TRACE("mode " + std::to_string(v.mode));
        Bytes buf(v.plain.begin(), v.plain.end());
        bf.Encrypt(buf.data(), buf.size(), v.mode);
        EXPECT_EQ(toHex(buf), v.cipher);
        bf.Decrypt(buf.data(), buf.size(), v.mode);
        EXPECT_EQ(Bytes(v.plain.begin(), v.plain.end()), buf);
    }
}

TEST(BlowFish, ModesRoundTripWithSeparateBuffersAndRepeatable)
{
    const Bytes key = fromHex("A1B2C3D4E5F60718293A4B5C6D7E8F90");
    const CBlowFish bf = makeCipher(key, blockFromHex("0011223344556677"));
    // Forty bytes make five blocks, enough for the chain to pass through several of them.
    Bytes plain(40);
    // The step 37 is odd, so values do not repeat within 256 bytes: 5, 42, 79, and at i = 7 the
    // sum 264 wraps to 8. No two blocks are equal.
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<unsigned char>(i * 37 + 5);

    for (int mode : {CBlowFish::ECB, CBlowFish::CBC, CBlowFish::CFB}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Bytes out(plain.size());
        bf.Encrypt(plain.data(), out.data(), plain.size(), mode);
        // Without this check, an Encrypt that merely copied its input would pass the round trip
        // below.
        EXPECT_NE(out, plain);

        // In place gives the same bytes, and so does a second call: the chain
        // is not carried from one call to the next.
        Bytes inPlace = plain;
        bf.Encrypt(inPlace.data(), inPlace.size(), mode);
        EXPECT_EQ(inPlace, out);
        Bytes again(plain.size());
        bf.Encrypt(plain.data(), again.data(), plain.size(), mode);
        EXPECT_EQ(again, out);

        Bytes back(plain.size());
        bf.Decrypt(out.data(), back.data(), out.size(), mode);
        EXPECT_EQ(back, plain);
    }
}

TEST(BlowFish, ChainedModesDifferFromEcbAfterTheFirstBlock)
{
    // Two equal plain blocks: ECB repeats them, the chained modes do not.
    const Bytes key = fromHex("0F1E2D3C4B5A6978");
    const CBlowFish bf = makeCipher(key);
    // The bytes 41 to 48 twice over, so the buffer holds two identical blocks.
    const Bytes plain = fromHex("41424344454647484142434445464748");
    for (int mode : {CBlowFish::ECB, CBlowFish::CBC, CBlowFish::CFB}) {
        Bytes buf = plain;
        bf.Encrypt(buf.data(), buf.size(), mode);
        // Compares bytes 0 to 7 with bytes 8 to 15 of the cipher text.
        const bool repeats = std::equal(buf.begin(), buf.begin() + 8, buf.begin() + 8);
        EXPECT_EQ(repeats, mode == CBlowFish::ECB) << "mode " << mode;
    }
}

TEST(BlowFish, UnknownModeWorksAsEcb)
{
    // The chain is not zero on purpose. With a zero chain the first CBC block would equal the ECB
    // one, and a fallback to CBC would be harder to tell apart.
    const CBlowFish bf = makeCipher(fromHex("FEDCBA9876543210"), blockFromHex("1122334455667788"));
    const Bytes plain = fromHex("0123456789ABCDEF0123456789ABCDEF");
    Bytes ecb = plain, odd = plain;
    bf.Encrypt(ecb.data(), ecb.size(), CBlowFish::ECB);
    bf.Encrypt(odd.data(), odd.size(), 7);
    EXPECT_EQ(odd, ecb);
    // Decrypting uses a different unknown mode than encrypting did; both fall back to ECB, so the
    // plain text still returns.
    bf.Decrypt(odd.data(), odd.size(), -1);
    EXPECT_EQ(odd, plain);
}

TEST(BlowFish, KeyLongerThan56BytesUsesItsFirst56)
{
    Bytes key(72);
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(0xA5 ^ i);
    Bytes otherTail = key;
    // Index 60 lies beyond the first 56 bytes, so this change must not affect the cipher.
    otherTail[60] ^= 0xFF;

    const CBlowFish full(key.data(), key.size());
    const CBlowFish first56(key.data(), 56);
    const CBlowFish tailChanged(otherTail.data(), otherTail.size());
    // One byte below the limit. That its result differs shows the 56th byte still counts;
    // otherwise a lower limit would pass the two equalities as well.
    const CBlowFish first55(key.data(), 55);

    const SBlock plain = blockFromHex("0123456789ABCDEF");
    SBlock a = plain, b = plain, c = plain, d = plain;
    full.Encrypt(a);
    first56.Encrypt(b);
    tailChanged.Encrypt(c);
    first55.Encrypt(d);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_NE(a, d);
}

TEST(BlowFish, EmptyKeyIsReportedOnStderr)
{
    testing::internal::CaptureStderr();
    const CBlowFish bf(reinterpret_cast<const unsigned char*>(""), 0);
    // The message has no line break, and the constructor returns normally after printing it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Incorrect key length");
}

TEST(BlowFish, BadBufferLengthIsReportedAndWholeBlocksStillProcessed)
{
    const CBlowFish bf = makeCipher(fromHex("0123456789ABCDEF"));
    // 21 bytes: two whole blocks and a tail of five.
    const Bytes plain = fromHex("00112233445566778899AABBCCDDEEFF0102030405");

    for (int mode : {CBlowFish::ECB, CBlowFish::CBC, CBlowFish::CFB}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        // The same two blocks without the tail serve as the reference, and a proper length must
        // print nothing.
        Bytes whole(plain.begin(), plain.begin() + 16);
        testing::internal::CaptureStdout();
        bf.Encrypt(whole.data(), whole.size(), mode);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

        Bytes odd = plain;
        testing::internal::CaptureStdout();
        bf.Encrypt(odd.data(), odd.size(), mode);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Incorrect buffer length");
        EXPECT_EQ(Bytes(odd.begin(), odd.begin() + 16), whole);
        // The five tail bytes stay plain, which is why Decrypt can restore the entire buffer
        // afterwards.
        EXPECT_EQ(Bytes(odd.begin() + 16, odd.end()), Bytes(plain.begin() + 16, plain.end()));

        testing::internal::CaptureStdout();
        bf.Decrypt(odd.data(), odd.size(), mode);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Incorrect buffer length");
        EXPECT_EQ(odd, plain);
    }

    // Length zero counts as a bad length too. The marker byte shows that nothing is written.
    unsigned char none[1] = {0x42};
    testing::internal::CaptureStdout();
    bf.Encrypt(none, 0, CBlowFish::CFB);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Incorrect buffer length");
    EXPECT_EQ(none[0], 0x42);
}

} // namespace
