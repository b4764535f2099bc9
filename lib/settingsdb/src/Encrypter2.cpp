#include "Encrypter2.h"

#include "BlowFish.h"
#include "b64.h"

#include <algorithm>
#include <vector>

namespace {

constexpr unsigned char kPadByte = 0x03;

} // namespace

CEncrypter2::CEncrypter2(const std::string& key)
    : CEncrypter2(reinterpret_cast<const unsigned char*>(key.data()), key.size())
{
}

CEncrypter2::CEncrypter2(const unsigned char* key, std::size_t length)
{
    if (key == nullptr || length == 0)
        return;
    m_key.assign(reinterpret_cast<const char*>(key), length);
    m_pBlowFish = std::make_unique<CBlowFish>(key, length, SBlock(0, 0));
}

CEncrypter2::~CEncrypter2() = default;

std::string CEncrypter2::Encrypt(const std::string& text) const
{
    if (!m_pBlowFish || text.empty())
        return {};

    // Always 1 to 8 pad bytes, so a reader can find where the text ends.
    const std::size_t n = text.size();
    const std::size_t m = n - (n % 8) + 8;
    std::vector<unsigned char> buf(m, kPadByte);
    std::copy(text.begin(), text.end(), buf.begin());
    m_pBlowFish->Encrypt(buf.data(), m, CBlowFish::CFB);

    std::string out(b64_encode(buf.data(), m, nullptr, 0), '\0');
    out.resize(b64_encode(buf.data(), m, out.data(), out.size()));
    return out;
}

std::string CEncrypter2::DeEncrypt(const std::string& cipherText) const
{
    if (!m_pBlowFish || cipherText.empty())
        return {};

    // The buffer is sized from the character count, line breaks included;
    // whatever the decoder leaves unwritten reads as padding.
    const std::size_t l = b64_decode(cipherText.data(), cipherText.size(), nullptr, 0);
    const std::size_t blocks = (l + 7) / 8 * 8;
    std::vector<unsigned char> buf(blocks, kPadByte);
    b64_decode(cipherText.data(), cipherText.size(), buf.data(), l);
    m_pBlowFish->Decrypt(buf.data(), blocks, CBlowFish::CFB);

    // The text ends at the first pad byte, looked for among the first l - 1
    // bytes only. The other applications sharing the database cut the same
    // way; any change would make one cipher text read differently here.
    const auto end = buf.begin() + static_cast<std::ptrdiff_t>(l - 1);
    const auto stop = std::find(buf.begin(), end, kPadByte);
    return std::string(buf.begin(), stop);
}
