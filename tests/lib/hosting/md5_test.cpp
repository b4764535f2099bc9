#include "TestSupport.h"
#include "md5.h"
#include "md5wrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string digestOf(const std::string& bytes)
{
    unsigned char digest[16];
    md5_buffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    char text[33];
    md5_digest_string(digest, text);
    return text;
}

// Deterministic bytes of every value, so that no digest depends on text only.
std::string sampleBytes(std::size_t n)
{
    std::string out(n, '\0');
    std::uint32_t x = 12345;
    for (auto& c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// The digest as md5sum prints it.
std::string md5sumOf(const std::string& bytes)
{
    std::string out;
    EXPECT_EQ(qvtest::runProgram("md5sum", {"-"}, bytes, out), 0);
    return out.substr(0, 32);
}

struct Rfc1321Case {
    std::string message;
    const char* digest;
};

const Rfc1321Case kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, Rfc1321SuiteThroughBothSetsOfRoutines)
{
    md5wrapper wrapper;
    for (const auto& c : kRfc1321Suite) {
        SCOPED_TRACE("\"" + c.message + "\"");
        EXPECT_EQ(digestOf(c.message), c.digest);
        EXPECT_EQ(wrapper.getHashFromString(c.message), c.digest);
    }
}

TEST(Md5, AgreesWithMd5sumAroundBlockBoundaries)
{
    md5wrapper wrapper;
    const std::string bytes = sampleBytes(1100);
    for (std::size_t n : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1100u}) {
        SCOPED_TRACE("length " + std::to_string(n));
        const std::string message = bytes.substr(0, n);
        const std::string expected = md5sumOf(message);
        EXPECT_EQ(digestOf(message), expected);
        EXPECT_EQ(wrapper.getHashFromString(message), expected);
    }
}

TEST(Md5, EmbeddedZeroBytesCount)
{
    md5wrapper wrapper;
    const std::string withZero("a\0b", 3);
    EXPECT_EQ(wrapper.getHashFromString(withZero), md5sumOf(withZero));
    EXPECT_NE(wrapper.getHashFromString(withZero), wrapper.getHashFromString("a"));
}

TEST(Md5, PiecewiseUpdatesEqualOnePiece)
{
    const std::string bytes = sampleBytes(1000);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::string whole = digestOf(bytes);

    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 127u, 500u}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        MD5Context ctx;
        md5_init(&ctx);
        MD5_CTX context;
        MD5 md5;
        md5.MD5Init(&context);
        for (std::size_t off = 0; off < bytes.size(); off += piece) {
            const auto len = static_cast<std::uint32_t>(std::min(piece, bytes.size() - off));
            md5_update(&ctx, data + off, len);
            md5.MD5Update(&context, data + off, len);
            md5_update(&ctx, data + off, 0); // empty pieces change nothing
        }
        unsigned char digest[16];
        char text[33];
        md5_final(&ctx, digest);
        md5_digest_string(digest, text);
        EXPECT_EQ(std::string(text), whole);
        md5.MD5Final(digest, &context);
        md5_digest_string(digest, text);
        EXPECT_EQ(std::string(text), whole);
    }
}

TEST(Md5, DigestTextIsLowerCaseWithLeadingZeros)
{
    const unsigned char digest[16] = {0x00, 0x01, 0x0a, 0x0f, 0x10, 0x7f, 0x80, 0xab,
                                      0xcd, 0xef, 0xf0, 0xff, 0x09, 0x90, 0x5a, 0xa5};
    char text[34];
    text[33] = 'x';
    md5_digest_string(digest, text);
    EXPECT_EQ(std::string(text), "00010a0f107f80abcdeff0ff09905aa5");
    EXPECT_EQ(text[33], 'x') << "writes 33 bytes only";
}

TEST(Md5, FilesThroughBothSetsOfRoutines)
{
    qvtest::TempDir dir;
    md5wrapper wrapper;
    for (std::size_t size : {0u, 64u, 1024u, 1500u, 3000u, 70001u}) {
        SCOPED_TRACE("file of " + std::to_string(size) + " bytes");
        const std::string bytes = sampleBytes(size);
        const std::string path = dir.file("f" + std::to_string(size) + ".bin");
        ASSERT_TRUE(qvtest::writeFile(path, bytes));
        const std::string expected = md5sumOf(bytes);

        EXPECT_EQ(wrapper.getHashFromFile(path), expected);

        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        unsigned char digest[16];
        EXPECT_EQ(md5_file(file, digest), 0);
        std::fclose(file);
        char text[33];
        md5_digest_string(digest, text);
        EXPECT_EQ(std::string(text), expected);
    }
}

TEST(Md5, FileDigestStartsAtTheCurrentPosition)
{
    qvtest::TempDir dir;
    const std::string bytes = sampleBytes(2000);
    const std::string path = dir.file("data.bin");
    ASSERT_TRUE(qvtest::writeFile(path, bytes));

    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, 100, SEEK_SET), 0);
    unsigned char digest[16];
    EXPECT_EQ(md5_file(file, digest), 0);
    std::fclose(file);
    char text[33];
    md5_digest_string(digest, text);
    EXPECT_EQ(std::string(text), digestOf(bytes.substr(100)));
}

TEST(Md5, FileErrors)
{
    qvtest::TempDir dir;
    md5wrapper wrapper;
    EXPECT_EQ(wrapper.getHashFromFile(dir.file("missing.txt")), "-1");

    // Reading a directory fails on the stream: that is a read error.
    std::FILE* folder = std::fopen(dir.path().c_str(), "rb");
    ASSERT_NE(folder, nullptr);
    unsigned char digest[16];
    EXPECT_EQ(md5_file(folder, digest), 3);
    std::fclose(folder);
}

TEST(Md5, MessageTable)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "md5:000:Invalid Message Code."},
        {1, "md5:001:Syntax Error -- check help for usage."},
        {2, "md5:002:File Error Opening/Creating Files."},
        {3, "md5:003:File I/O Error -- Note: file cleanup not done."},
        {4, "md5:004:Missing input -- nothing to hash."},
        {5, "md5:005:Error on output file close."},
        {6, "md5:006:Syntax: Too many arguments."},
        {7, "md5:007:Test Failure."},
        {8, "md5:000:Invalid Message Code."},
        {-1, "md5:000:Invalid Message Code."},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(md5_message(c.code), c.text) << c.code;
}

} // namespace
