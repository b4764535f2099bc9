#pragma once
// Column cipher: a text under a key text becomes printable cipher text and
// back. The format is shared by every application that uses the settings
// database, so each byte of it is fixed: the text padded with 0x03 bytes to
// the next multiple of 8 (a whole block when already a multiple), Blowfish in
// 64-bit cipher feedback mode from an all-zero initial block, then standard
// Base64 without line breaks.
#include <cstddef>
#include <memory>
#include <string>

class CBlowFish;

class CEncrypter2 {
public:
    // An empty key gives no cipher: both operations then return the empty text.
    explicit CEncrypter2(const std::string& key);
    CEncrypter2(const unsigned char* key, std::size_t length);
    ~CEncrypter2();

    CEncrypter2(const CEncrypter2&) = delete;
    CEncrypter2& operator=(const CEncrypter2&) = delete;

    // Byte strings both ways; texts are UTF-8 in this system.
    std::string Encrypt(const std::string& text) const;
    // Never fails: a cipher text made under another key, or no cipher text at
    // all, decrypts to meaningless bytes. A text that itself held a 0x03 byte
    // comes back cut before it.
    std::string DeEncrypt(const std::string& cipherText) const;

private:
    std::string m_key;
    std::unique_ptr<CBlowFish> m_pBlowFish;
};
