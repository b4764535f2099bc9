// Written from FIPS 180-4 (SHA-1, SHA-256), RFC 2104 (HMAC) and RFC 4648
// (Base64); the tests hold them to the standards' own vectors.

#include "TransferDigests.h"

#include <array>
#include <cstdint>

namespace transferdigests {

namespace {

// n must lie between 1 and 31, as a shift by 32 is undefined; the calls here use 1, 5 and 30.
uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// The same limits hold for n; the calls here use 2 to 25.
uint32_t rotr(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// The message padded to whole 64-byte blocks, its bit length last (big
// endian), as both digests want it.
std::string padded(const std::string& data)
{
    std::string message = data;
    // The length is that of the data before padding, so it is taken before anything is appended.
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    message += static_cast<char>(0x80);
    // Stops eight bytes short of a block end to leave room for the length. 55 bytes and the marker
    // make 56, so one block is enough; 56 bytes make 57, and zeros run on to 120 for a total of
    // 128.
    while (message.size() % 64 != 56)
        message += '\0';
    for (int shift = 56; shift >= 0; shift -= 8)
        message += static_cast<char>((bits >> shift) & 0xFF);
    return message;
}

// The bytes go through unsigned char first: where char is signed, a byte from 0x80 up would
// otherwise spread its sign over the higher bits. The caller keeps at + 3 inside the message,
// which holds for whole blocks.
uint32_t word(const std::string& block, size_t at)
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(block[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(block[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(block[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(block[at + 3]));
}

// Gives raw bytes, not hex: 32 for the eight words of SHA-256, 20 for the five of SHA-1.
template <size_t N>
std::string bigEndian(const std::array<uint32_t, N>& words)
{
    std::string out;
    for (const uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((w >> shift) & 0xFF);
    return out;
}

// Round i adds entry i, so the order matters as much as the values.
constexpr std::array<uint32_t, 64> kSha256Rounds = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The position of a character is its six-bit value. base64Value is the inverse and must change
// along with it.
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for whatever is outside the alphabet, '=' and line breaks included; 'b' gives 1 + 26 =
// 27.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

// h carries the state from block to block, and its final value is the digest.
std::string sha256(const std::string& data)
{
    std::array<uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const std::string message = padded(data);
    for (size_t block = 0; block < message.size(); block += 64) {
        std::array<uint32_t, 64> w{};
        for (size_t i = 0; i < 16; ++i)
            w[i] = word(message, block + i * 4);
        // Each further word is made from words up to 16 places back, so the first 16 must be
        // filled before.
        for (size_t i = 16; i < 64; ++i) {
            const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // k is the eighth state word here, not a round constant; in sha1 the same letter is the
        // constant.
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
        for (size_t i = 0; i < 64; ++i) {
            const uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
            const uint32_t choice = (e & f) ^ (~e & g);
            // The sums are meant to wrap at 32 bits, which unsigned arithmetic guarantees.
            const uint32_t t1 = k + s1 + choice + kSha256Rounds[i] + w[i];
            const uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
            const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const uint32_t t2 = s0 + majority;
            // The words move from the last to the first, so that each is copied before it is
            // overwritten. t1 and t2 are computed beforehand from the old values.
            k = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // The block's result is added to the state it started from, not put in its place.
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += k;
    }
    return bigEndian(h);
}

std::string sha1(const std::string& data)
{
    std::array<uint32_t, 5> h = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const std::string message = padded(data);
    for (size_t block = 0; block < message.size(); block += 64) {
        std::array<uint32_t, 80> w{};
        for (size_t i = 0; i < 16; ++i)
            w[i] = word(message, block + i * 4);
        // The schedule reaches 80 words, and the rotation by one is what sets SHA-1 apart from its
        // predecessor SHA-0.
        for (size_t i = 16; i < 80; ++i)
            w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (size_t i = 0; i < 80; ++i) {
            uint32_t f = 0, k = 0;
            // The mixing function and the constant change every 20 rounds; the second and last
            // group share the function but not the constant.
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            // Needs the old values of all five words, so it comes before they move.
            const uint32_t t = rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    return bigEndian(h);
}

std::string hmacSha1(const std::string& key, const std::string& data)
{
    // A key over 64 bytes is replaced by its 20-byte digest, a shorter one is filled up with
    // zeros, and one of exactly 64 is used as it is.
    std::string block = key.size() > 64 ? sha1(key) : key;
    block.resize(64, '\0');
    std::string inner(64, '\0'), outer(64, '\0');
    for (size_t i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(block[i] ^ 0x36);
        outer[i] = static_cast<char>(block[i] ^ 0x5c);
    }
    // The inner digest goes in as raw bytes, so the outer hash runs over 64 + 20 = 84 bytes.
    return sha1(outer + sha1(inner + data));
}

std::string base64Encode(const std::string& bytes, bool pad)
{
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for short input. Three bytes
    // become four characters: 0x4D 0x61 0x6E splits into 19, 22, 5 and 46, which is "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16) |
                           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 2]));
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // One byte left gives two characters and two bytes give three, with zero bits filling the
    // last. The single byte 0x4D gives 19 and 16, so "TQ", or "TQ==" with padding.
    if (rest > 0) {
        uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        if (rest == 2)
            out += kBase64[(v >> 6) & 63];
        if (pad)
            out.append(rest == 1 ? 2 : 1, '=');
    }
    return out;
}

bool base64Decode(const std::string& text, std::string& bytes)
{
    size_t end = text.size();
    size_t padding = 0;
    // Takes off two '=' at most; a third stays in the text and is refused below as an unknown
    // character.
    while (end > 0 && text[end - 1] == '=' && padding < 2) {
        --end;
        ++padding;
    }
    // Padding may be left out, but where it is present the whole text must be a multiple of four
    // long.
    if (padding > 0 && text.size() % 4 != 0)
        return false;
    // A single character left over has six bits, too few for a byte.
    if (end % 4 == 1)
        return false;
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < end; ++i) {
        const int value = base64Value(text[i]);
        if (value < 0)
            return false;
        // Old bits drop out at the top of the buffer, which does no harm as at most the low 12 are
        // still needed. "TQ" gives 19 * 64 + 16 = 1232 with 12 bits; shifted right by 4 that is
        // 77, or 0x4D.
        buffer = (buffer << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    // Assigned at the very end, so a failed call leaves the caller's string as it was.
    bytes = out;
    return true;
}

} // namespace transferdigests
