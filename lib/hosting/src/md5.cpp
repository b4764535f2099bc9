/*
 * Computes MD5 digests, from single blocks up to whole buffers and open files, and turns a digest
 * into hex text. A context goes through md5_init, any number of md5_update calls and one
 * md5_final; it carries the four chaining words, the message length in bits and up to 63 bytes
 * that do not yet fill a block. Full blocks are decoded to sixteen words and passed to
 * md5_transform, which holds the 64 steps and touches nothing but the state it is given.
 * md5_buffer and md5_file run that whole sequence on a context of their own.
 */
#include "md5.h"

#include <cstring>

namespace {

// Additive constants: the integer part of 2^32 * |sin(i + 1)| for step i.
const std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Valid for n from 1 to 31 only, since n = 0 would shift by 32, which is undefined; the steps use
// 4 to 23. For example rotl(0x80000001, 4) is 0x10 | 0x8 = 0x18.
std::uint32_t rotl(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// The rounds' functions, F and G in forms with one operation fewer than
// the textbook (b & c) | (~b & d) and (b & d) | (c & ~d); the values are
// the same.
std::uint32_t roundF(std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    // Where a bit of b is set the two d terms cancel and c remains; where it is clear the result
    // is d.
    return d ^ (b & (c ^ d));
}

std::uint32_t roundG(std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    // The same selection with d as the selector: b where d is set, c where it is clear.
    return c ^ (d & (b ^ c));
}

std::uint32_t roundH(std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return b ^ c ^ d;
}

std::uint32_t roundI(std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return c ^ (b | ~d);
}

// One step: a = b + ((a + f(b, c, d) + word + sine) <<< s). The function and
// the rotation are template arguments so that each of the 64 steps compiles
// to straight-line code with constant rotations; a loop over a table of
// them ran at two thirds of the speed.
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t, std::uint32_t), int S>
void step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t word,
          std::uint32_t sine)
{
    // The sums must wrap modulo 2^32, which unsigned arithmetic guarantees; a wider or signed type
    // would change the digest.
    a = b + rotl(a + F(b, c, d) + word + sine, S);
}

void decodeWords(std::uint32_t words[16], const unsigned char* block)
{
    // Building words from single bytes gives little-endian values on any host and needs no
    // alignment of block: bytes 01 02 03 04 become 0x04030201.
    for (int i = 0; i < 16; ++i, block += 4)
        words[i] = std::uint32_t(block[0]) | (std::uint32_t(block[1]) << 8) |
                   (std::uint32_t(block[2]) << 16) | (std::uint32_t(block[3]) << 24);
}

void encodeWord(unsigned char* out, std::uint32_t w)
{
    out[0] = static_cast<unsigned char>(w);
    out[1] = static_cast<unsigned char>(w >> 8);
    out[2] = static_cast<unsigned char>(w >> 16);
    out[3] = static_cast<unsigned char>(w >> 24);
}

void transformBytes(std::uint32_t state[4], const unsigned char* block)
{
    std::uint32_t words[16];
    decodeWords(words, block);
    md5_transform(state, words);
}

// The position of each text equals the number inside it, and md5_message indexes by it, so entries
// may not be reordered.
const char* const kMessages[] = {
    "md5:000:Invalid Message Code.",
    "md5:001:Syntax Error -- check help for usage.",
    "md5:002:File Error Opening/Creating Files.",
    "md5:003:File I/O Error -- Note: file cleanup not done.",
    "md5:004:Missing input -- nothing to hash.",
    "md5:005:Error on output file close.",
    "md5:006:Syntax: Too many arguments.",
    "md5:007:Test Failure.",
};

// Returned by md5_file and an index into kMessages, so the two must change together.
constexpr int kReadError = 3;

} // namespace

void md5_transform(std::uint32_t state[4], const std::uint32_t block[16])
{
    // Work on copies, because the incoming state is needed unchanged for the additions at the end.
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Each step updates one of the four words; the word and the sine
    // constant of step i are block[g(i)] and kSine[i], with g(i) = i,
    // 5i + 1, 3i + 5 and 7i (mod 16) in the four rounds.
    step<roundF, 7>(a, b, c, d, block[0], kSine[0]);
    // The argument order shifts by one place each step, so d, c, b and then a again are replaced;
    // after four steps the names line up once more. Each step reads the results of the ones before
    // it, so none can be moved.
    step<roundF, 12>(d, a, b, c, block[1], kSine[1]);
    step<roundF, 17>(c, d, a, b, block[2], kSine[2]);
    step<roundF, 22>(b, c, d, a, block[3], kSine[3]);
    step<roundF, 7>(a, b, c, d, block[4], kSine[4]);
    step<roundF, 12>(d, a, b, c, block[5], kSine[5]);
    step<roundF, 17>(c, d, a, b, block[6], kSine[6]);
    step<roundF, 22>(b, c, d, a, block[7], kSine[7]);
    step<roundF, 7>(a, b, c, d, block[8], kSine[8]);
    step<roundF, 12>(d, a, b, c, block[9], kSine[9]);
    step<roundF, 17>(c, d, a, b, block[10], kSine[10]);
    step<roundF, 22>(b, c, d, a, block[11], kSine[11]);
    step<roundF, 7>(a, b, c, d, block[12], kSine[12]);
    step<roundF, 12>(d, a, b, c, block[13], kSine[13]);
    step<roundF, 17>(c, d, a, b, block[14], kSine[14]);
    step<roundF, 22>(b, c, d, a, block[15], kSine[15]);

    // Word order 5i + 1: step 17 takes 86 mod 16 = 6.
    step<roundG, 5>(a, b, c, d, block[1], kSine[16]);
    step<roundG, 9>(d, a, b, c, block[6], kSine[17]);
    step<roundG, 14>(c, d, a, b, block[11], kSine[18]);
    step<roundG, 20>(b, c, d, a, block[0], kSine[19]);
    step<roundG, 5>(a, b, c, d, block[5], kSine[20]);
    step<roundG, 9>(d, a, b, c, block[10], kSine[21]);
    step<roundG, 14>(c, d, a, b, block[15], kSine[22]);
    step<roundG, 20>(b, c, d, a, block[4], kSine[23]);
    step<roundG, 5>(a, b, c, d, block[9], kSine[24]);
    step<roundG, 9>(d, a, b, c, block[14], kSine[25]);
    step<roundG, 14>(c, d, a, b, block[3], kSine[26]);
    step<roundG, 20>(b, c, d, a, block[8], kSine[27]);
    step<roundG, 5>(a, b, c, d, block[13], kSine[28]);
    step<roundG, 9>(d, a, b, c, block[2], kSine[29]);
    step<roundG, 14>(c, d, a, b, block[7], kSine[30]);
    step<roundG, 20>(b, c, d, a, block[12], kSine[31]);

    // Word order 3i + 5: step 33 takes 104 mod 16 = 8.
    step<roundH, 4>(a, b, c, d, block[5], kSine[32]);
    step<roundH, 11>(d, a, b, c, block[8], kSine[33]);
    step<roundH, 16>(c, d, a, b, block[11], kSine[34]);
    step<roundH, 23>(b, c, d, a, block[14], kSine[35]);
    step<roundH, 4>(a, b, c, d, block[1], kSine[36]);
    step<roundH, 11>(d, a, b, c, block[4], kSine[37]);
    step<roundH, 16>(c, d, a, b, block[7], kSine[38]);
    step<roundH, 23>(b, c, d, a, block[10], kSine[39]);
    step<roundH, 4>(a, b, c, d, block[13], kSine[40]);
    step<roundH, 11>(d, a, b, c, block[0], kSine[41]);
    step<roundH, 16>(c, d, a, b, block[3], kSine[42]);
    step<roundH, 23>(b, c, d, a, block[6], kSine[43]);
    step<roundH, 4>(a, b, c, d, block[9], kSine[44]);
    step<roundH, 11>(d, a, b, c, block[12], kSine[45]);
    step<roundH, 16>(c, d, a, b, block[15], kSine[46]);
    step<roundH, 23>(b, c, d, a, block[2], kSine[47]);

    // Word order 7i: step 49 takes 343 mod 16 = 7.
    step<roundI, 6>(a, b, c, d, block[0], kSine[48]);
    step<roundI, 10>(d, a, b, c, block[7], kSine[49]);
    step<roundI, 15>(c, d, a, b, block[14], kSine[50]);
    step<roundI, 21>(b, c, d, a, block[5], kSine[51]);
    step<roundI, 6>(a, b, c, d, block[12], kSine[52]);
    step<roundI, 10>(d, a, b, c, block[3], kSine[53]);
    step<roundI, 15>(c, d, a, b, block[10], kSine[54]);
    step<roundI, 21>(b, c, d, a, block[1], kSine[55]);
    step<roundI, 6>(a, b, c, d, block[8], kSine[56]);
    step<roundI, 10>(d, a, b, c, block[15], kSine[57]);
    step<roundI, 15>(c, d, a, b, block[6], kSine[58]);
    step<roundI, 21>(b, c, d, a, block[13], kSine[59]);
    step<roundI, 6>(a, b, c, d, block[4], kSine[60]);
    step<roundI, 10>(d, a, b, c, block[11], kSine[61]);
    step<roundI, 15>(c, d, a, b, block[2], kSine[62]);
    step<roundI, 21>(b, c, d, a, block[9], kSine[63]);
    // Adding the old state chains this block to the ones before it; without it the steps could
    // simply be run backwards.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void md5_init(MD5Context* ctx)
{
    // Fixed by the MD5 standard; any other start gives different digests. The in buffer needs no
    // clearing, as only bytes already stored there are ever read.
    ctx->buf[0] = 0x67452301;
    ctx->buf[1] = 0xefcdab89;
    ctx->buf[2] = 0x98badcfe;
    ctx->buf[3] = 0x10325476;
    ctx->bits[0] = 0;
    ctx->bits[1] = 0;
}

void md5_update(MD5Context* ctx, const unsigned char* buf, std::uint32_t len)
{
    if (len == 0)
        return;
    // The old low word serves twice: to detect the carry and to find how many bytes are waiting in
    // ctx->in.
    const std::uint32_t before = ctx->bits[0];
    // The length is kept in bits modulo 2^64, low word first. The shift loses the top three bits
    // of len, which are added to the high word below: len = 2^29 adds 0 here and 1 there.
    ctx->bits[0] = before + (len << 3);
    if (ctx->bits[0] < before)
        ++ctx->bits[1];
    ctx->bits[1] += len >> 29;

    // Bytes pending from earlier calls, 0 to 63. The low word is enough, since 2^32 bits is a
    // whole number of 64-byte blocks.
    std::uint32_t have = (before >> 3) & 0x3F;
    if (have != 0) {
        const std::uint32_t room = 64 - have;
        if (len < room) {
            std::memcpy(ctx->in + have, buf, len);
            return;
        }
        // Complete the pending block first, so bytes are hashed in order. With 60 pending and len
        // = 10, 4 bytes finish the block and 6 are left for the code below.
        std::memcpy(ctx->in + have, buf, room);
        transformBytes(ctx->buf, ctx->in);
        buf += room;
        len -= room;
    }
    // Whole blocks are read straight from the caller's memory without passing through ctx->in.
    for (; len >= 64; buf += 64, len -= 64)
        transformBytes(ctx->buf, buf);
    // Nothing is pending at this point, so the tail of 1 to 63 bytes goes to the start of ctx->in.
    if (len > 0)
        std::memcpy(ctx->in, buf, len);
}

void md5_final(MD5Context* ctx, unsigned char digest[16])
{
    unsigned char length[8];
    // Save the length before padding, because md5_update counts the padding bytes too.
    encodeWord(length, ctx->bits[0]);
    encodeWord(length + 4, ctx->bits[1]);

    // 0x80, then zeros up to 56 bytes into a block, then the bit length.
    static const unsigned char padding[64] = {0x80};
    const std::uint32_t have = (ctx->bits[0] >> 3) & 0x3F;
    // Between 1 and 64 bytes, so padding is always long enough. A message ending at 3 gets 53; one
    // ending at 60 has no room for the length and gets 60, reaching byte 56 of the next block.
    const std::uint32_t padLen = have < 56 ? 56 - have : 120 - have;
    md5_update(ctx, padding, padLen);
    // These 8 bytes complete the last block, so the transform runs and ctx->buf holds the final
    // state.
    md5_update(ctx, length, 8);

    for (int i = 0; i < 4; ++i)
        encodeWord(digest + 4 * i, ctx->buf[i]);
    // The context is wiped, starting values included, so it needs md5_init before another message.
    std::memset(ctx, 0, sizeof *ctx);
}

void md5_buffer(const unsigned char* buf, std::size_t len, unsigned char digest[16])
{
    MD5Context ctx;
    md5_init(&ctx);
    // md5_update takes a 32-bit length, so larger buffers go in pieces of 1 GiB. An empty buffer
    // skips the loop and still gets the digest of the empty message.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
    while (len > 0) {
        const std::size_t piece = len < kPiece ? len : kPiece;
        md5_update(&ctx, buf, static_cast<std::uint32_t>(piece));
        buf += piece;
        len -= piece;
    }
    md5_final(&ctx, digest);
}

// Hashes from the stream's current position to its end and leaves the stream open. Returns 0, or
// kReadError with digest left unwritten.
int md5_file(std::FILE* file, unsigned char digest[16])
{
    MD5Context ctx;
    md5_init(&ctx);
    unsigned char block[1024];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        md5_update(&ctx, block, static_cast<std::uint32_t>(n));
    // fread returns 0 both at the end and on failure; only ferror tells them apart.
    if (std::ferror(file))
        return kReadError;
    md5_final(&ctx, digest);
    return 0;
}

void md5_digest_string(const unsigned char digest[16], char text[33])
{
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // High half first: byte 0xa7 becomes 'a' then '7'.
        text[2 * i] = hex[digest[i] >> 4];
        text[2 * i + 1] = hex[digest[i] & 0x0F];
    }
    text[32] = '\0';
}

const char* md5_message(int code)
{
    // Codes outside 1 to 7 share entry 0; the upper bound must follow the size of kMessages.
    if (code < 1 || code > 7)
        return kMessages[0];
    return kMessages[code];
}
