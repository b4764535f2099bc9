#pragma once
// MD5 message digest (RFC 1321) as plain routines over a caller-owned context.
// The hosting file lists digest local files and in-memory texts with these;
// the hosting service compares them with its own digests, so they must be the
// standard digest.
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct MD5Context {
    std::uint32_t buf[4];  // chaining words A, B, C, D
    std::uint32_t bits[2]; // message length in bits, low word first
    unsigned char in[64];  // pending bytes of the current block
};

void md5_init(MD5Context* ctx);
// Input may come in pieces of any length; only the concatenation matters.
void md5_update(MD5Context* ctx, const unsigned char* buf, std::uint32_t len);
// Pads, writes the 16-byte digest and wipes the context.
void md5_final(MD5Context* ctx, unsigned char digest[16]);
// One 64-byte block, given as 16 little-endian words, into the chaining words.
void md5_transform(std::uint32_t state[4], const std::uint32_t block[16]);

// Digest of a byte range.
void md5_buffer(const unsigned char* buf, std::size_t len, unsigned char digest[16]);
// Digest of an open file from its current position to its end, read in blocks
// of 1024 bytes. Returns 0 with the digest written, or 3 on a read error (the
// digest is then not written). The caller opens and closes the file.
int md5_file(std::FILE* file, unsigned char digest[16]);
// The 32 lower-case hexadecimal digits of a digest and a terminating zero.
void md5_digest_string(const unsigned char digest[16], char text[33]);
// Text of a message code of the file digest; code 0's text for unknown codes.
const char* md5_message(int code);
