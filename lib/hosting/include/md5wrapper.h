#pragma once
// MD5 (RFC 1321) of byte strings and files as 32 lower-case hexadecimal
// digits. The form settings model makes its identifiers with it.
#include <cstdint>
#include <memory>
#include <string>

struct MD5_CTX {
    std::uint32_t state[4]; // chaining words A, B, C, D
    std::uint32_t count[2]; // message length in bits, low word first
    unsigned char buffer[64];
};

// The digest operations over an MD5_CTX. Holds no data of its own, so one
// object may serve any number of contexts.
class MD5 {
public:
    void MD5Init(MD5_CTX* context);
    void MD5Update(MD5_CTX* context, const unsigned char* input, std::uint32_t inputLen);
    // Writes the digest and clears the context.
    void MD5Final(unsigned char digest[16], MD5_CTX* context);

private:
    void MD5Transform(std::uint32_t state[4], const unsigned char block[64]);
    void Encode(unsigned char* output, const std::uint32_t* input, std::uint32_t len);
    void Decode(std::uint32_t* output, const unsigned char* input, std::uint32_t len);
    void MD5_memcpy(unsigned char* output, const unsigned char* input, std::uint32_t len);
    void MD5_memset(unsigned char* output, int value, std::uint32_t len);
};

class md5wrapper {
public:
    md5wrapper();
    ~md5wrapper();
    md5wrapper(const md5wrapper&) = delete;
    md5wrapper& operator=(const md5wrapper&) = delete;

    // Digest of exactly the bytes of the string, embedded zero bytes included.
    std::string getHashFromString(std::string text);
    // Digest of a file's content; "-1" when the file cannot be opened. A read
    // error simply ends the reading.
    std::string getHashFromFile(std::string filename);

private:
    std::string hashit(std::string text);
    std::string convToString(const unsigned char* bytes);

    std::unique_ptr<MD5> md5;
};
