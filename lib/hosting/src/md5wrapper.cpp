/*
 * Hashes strings and named files to 32 lowercase hex digits. md5wrapper drives an MD5 object
 * through MD5Init, repeated MD5Update and MD5Final, with the running state in a local MD5_CTX, so
 * no hash data stays behind between calls. MD5 does its own counting, buffering and padding, but
 * its block step is the shared md5_transform, so a change there affects both interfaces.
 */
#include "md5wrapper.h"

#include "md5.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

void MD5::MD5Init(MD5_CTX* context)
{
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void MD5::MD5Update(MD5_CTX* context, const unsigned char* input, std::uint32_t inputLen)
{
    // Bytes already waiting in the buffer, 0 to 63; read before the count is advanced.
    std::uint32_t index = (context->count[0] >> 3) & 0x3F;
    const std::uint32_t before = context->count[0];
    context->count[0] += inputLen << 3;
    // A sum smaller than the old value means the low word wrapped, so carry into the high word.
    if (context->count[0] < before)
        ++context->count[1];
    context->count[1] += inputLen >> 29;

    const std::uint32_t partLen = 64 - index;
    std::uint32_t i = 0;
    // Enter only if the input can fill the waiting block. With index = 60 and 70 bytes, 4 complete
    // the block, 64 are hashed in place and 2 remain.
    if (inputLen >= partLen) {
        MD5_memcpy(&context->buffer[index], input, partLen);
        MD5Transform(context->state, context->buffer);
        // i never exceeds inputLen, so the unsigned difference cannot wrap.
        for (i = partLen; inputLen - i >= 64; i += 64)
            MD5Transform(context->state, &input[i]);
        index = 0;
    }
    // Stores the rest after any waiting bytes, or at the start if a block was just completed;
    // always fewer than 64 bytes in total.
    MD5_memcpy(&context->buffer[index], &input[i], inputLen - i);
}

void MD5::MD5Final(unsigned char digest[16], MD5_CTX* context)
{
    unsigned char bits[8];
    // Taken before the padding, which MD5Update would add to the count.
    Encode(bits, context->count, 8);

    // 0x80, then zeros up to 56 bytes into a block, then the bit length.
    static const unsigned char padding[64] = {0x80};
    const std::uint32_t index = (context->count[0] >> 3) & 0x3F;
    // Pads to byte 56 of a block: index 10 gives 46, and index 56 gives a full 64 because the
    // marker byte no longer fits before the length.
    const std::uint32_t padLen = index < 56 ? 56 - index : 120 - index;
    MD5Update(context, padding, padLen);
    MD5Update(context, bits, 8);

    Encode(digest, context->state, 16);
    // Clears the whole context, so MD5Init must come before its next use.
    MD5_memset(reinterpret_cast<unsigned char*>(context), 0, sizeof *context);
}

void MD5::MD5Transform(std::uint32_t state[4], const unsigned char block[64])
{
    std::uint32_t x[16];
    Decode(x, block, 64);
    md5_transform(state, x);
}

// Words to bytes, little-endian; len counts bytes and is a multiple of 4.
void MD5::Encode(unsigned char* output, const std::uint32_t* input, std::uint32_t len)
{
    for (std::uint32_t i = 0, j = 0; j < len; ++i, j += 4) {
        output[j] = static_cast<unsigned char>(input[i]);
        output[j + 1] = static_cast<unsigned char>(input[i] >> 8);
        output[j + 2] = static_cast<unsigned char>(input[i] >> 16);
        output[j + 3] = static_cast<unsigned char>(input[i] >> 24);
    }
}

// Bytes to words, little-endian; len counts bytes and is a multiple of 4.
void MD5::Decode(std::uint32_t* output, const unsigned char* input, std::uint32_t len)
{
    for (std::uint32_t i = 0, j = 0; j < len; ++i, j += 4)
        output[i] = std::uint32_t(input[j]) | (std::uint32_t(input[j + 1]) << 8) |
                    (std::uint32_t(input[j + 2]) << 16) | (std::uint32_t(input[j + 3]) << 24);
}

void MD5::MD5_memcpy(unsigned char* output, const unsigned char* input, std::uint32_t len)
{
    // memcpy requires valid pointers even for zero bytes, so an empty input is kept away from it.
    if (len > 0)
        std::memcpy(output, input, len);
}

void MD5::MD5_memset(unsigned char* output, int value, std::uint32_t len)
{
    std::memset(output, value, len);
}

md5wrapper::md5wrapper() : md5(std::make_unique<MD5>()) {}

md5wrapper::~md5wrapper() = default;

std::string md5wrapper::getHashFromString(std::string text)
{
    return hashit(std::move(text));
}

std::string md5wrapper::getHashFromFile(std::string filename)
{
    // Binary mode, because newline translation on Windows would change the bytes being hashed.
    std::FILE* file = std::fopen(filename.c_str(), "rb");
    // The text "-1" marks a file that could not be opened; it cannot be mistaken for a hash, which
    // has 32 characters.
    if (!file)
        return "-1";

    MD5_CTX context;
    md5->MD5Init(&context);
    // Large reads go from the file straight into the buffer, past stdio's
    // own; reads of 1 KB cost a copy and a library call per kilobyte, about
    // a sixth of the time on a large file.
    std::vector<unsigned char> block(std::size_t(64) << 10);
    std::size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), file)) > 0)
        md5->MD5Update(&context, block.data(), static_cast<std::uint32_t>(n));
    std::fclose(file);

    unsigned char digest[16];
    md5->MD5Final(digest, &context);
    return convToString(digest);
}

// Uses the string's size, so embedded zero bytes are hashed too; an empty string gives the digest
// of the empty message.
std::string md5wrapper::hashit(std::string text)
{
    MD5_CTX context;
    md5->MD5Init(&context);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    // MD5Update takes a 32-bit length, so longer texts are fed in pieces of at most 1 GiB.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
    while (left > 0) {
        const std::size_t piece = left < kPiece ? left : kPiece;
        md5->MD5Update(&context, bytes, static_cast<std::uint32_t>(piece));
        bytes += piece;
        left -= piece;
    }
    unsigned char digest[16];
    md5->MD5Final(digest, &context);
    return convToString(digest);
}

std::string md5wrapper::convToString(const unsigned char* bytes)
{
    char text[33];
    // Each call writes two digits and a zero that the next call overwrites; the last zero lands in
    // text[32], hence 33 characters.
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return std::string(text, 32);
}
