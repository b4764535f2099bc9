#pragma once
// Blowfish block cipher (64-bit block, 16 rounds) with ECB, CBC and 64-bit CFB
// over whole buffers. Used by the column cipher; the cipher text it produces is
// read by other applications sharing the settings database, so it must stay
// byte-exact with the published algorithm.
#include <cstddef>
#include <cstdint>

// One 64-bit block as two 32-bit halves. Bytes map big-endian: bytes 0..3 are
// the left half (byte 0 most significant), bytes 4..7 the right half.
struct SBlock {
    SBlock(std::uint32_t l = 0, std::uint32_t r = 0) : m_uil(l), m_uir(r) {}

    SBlock& operator^=(const SBlock& b)
    {
        m_uil ^= b.m_uil;
        m_uir ^= b.m_uir;
        return *this;
    }
    bool operator==(const SBlock& b) const = default;

    std::uint32_t m_uil; // left half
    std::uint32_t m_uir; // right half
};

class CBlowFish {
public:
    // Buffer modes; any other value works as ECB.
    enum { ECB = 0, CBC = 1, CFB = 2 };

    // Keys longer than 56 bytes take part with their first 56 bytes only.
    // A key of length 0 is refused with a message on stderr; such an object
    // must not be used.
    CBlowFish(const unsigned char* ucKey, std::size_t keysize,
              const SBlock& roChain = SBlock(0, 0));

    // One block, in place.
    void Encrypt(SBlock& block) const;
    void Decrypt(SBlock& block) const;

    // A buffer whose length should be a positive multiple of 8. Every call
    // starts the chain from the object's chain block and does not store it
    // back, so equal calls give equal results. Input and output may be the
    // same buffer.
    void Encrypt(unsigned char* buf, std::size_t n, int iMode = ECB) const;
    void Decrypt(unsigned char* buf, std::size_t n, int iMode = ECB) const;
    void Encrypt(const unsigned char* in, unsigned char* out, std::size_t n, int iMode = ECB) const;
    void Decrypt(const unsigned char* in, unsigned char* out, std::size_t n, int iMode = ECB) const;

private:
    std::uint32_t F(std::uint32_t x) const;
    void EncryptHalves(std::uint32_t& l, std::uint32_t& r) const;
    static bool CheckLength(std::size_t n);

    SBlock m_oChain0; // the initial block given at construction
    SBlock m_oChain;  // the block every chained call starts from
    std::uint32_t m_auiP[18];
    std::uint32_t m_auiS[4][256];
};
