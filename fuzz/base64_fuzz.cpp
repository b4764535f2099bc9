// Fuzz target for the two Base64 decoders (the settings store's codec, which
// the column cipher reads stored values with, and the transfer engine's,
// which reads host keys and fingerprints) and for the column cipher's
// decryption of a stored value. The input is taken both as encoded text and
// as bytes to encode.

#include "Encrypter2.h"
#include "FuzzSupport.h"
#include "TransferDigests.h"
#include "b64.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string codecEncode(const std::string& bytes)
{
    std::string out(b64_encode(bytes.data(), bytes.size(), nullptr, 0), '\0');
    out.resize(b64_encode(bytes.data(), bytes.size(), out.data(), out.size()));
    return out;
}

std::string codecDecode(const std::string& text, unsigned flags, B64_RC& rc)
{
    const std::size_t needed =
        b64_decode2(text.data(), text.size(), nullptr, 0, flags, nullptr, nullptr);
    // Exactly the size it asks for, so that a write past it is caught.
    std::vector<unsigned char> buffer(needed);
    const char* bad = nullptr;
    const std::size_t written =
        b64_decode2(text.data(), text.size(), buffer.data(), buffer.size(), flags, &bad, &rc);
    FUZZ_CHECK(written <= needed);
    if (rc == B64_RC_DATA_ERROR)
        FUZZ_CHECK(written == 0 && bad >= text.data() && bad < text.data() + text.size());
    return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::start();
    const std::string input = fuzzsupport::bytes(data, size);

    // As encoded text.
    B64_RC rc = B64_RC_OK;
    const std::string lenient = codecDecode(input, 0, rc);
    FUZZ_CHECK(rc == B64_RC_OK);
    const std::string strict = codecDecode(input, B64_F_STOP_ON_BAD_CHAR, rc);
    FUZZ_CHECK(rc == B64_RC_OK || rc == B64_RC_DATA_ERROR);
    std::string engine;
    const bool engineRead = transferdigests::base64Decode(input, engine);
    // Where the engine's strict reader takes whole groups, both agree.
    if (engineRead && input.size() % 4 == 0) {
        FUZZ_CHECK(rc == B64_RC_OK);
        FUZZ_CHECK(strict == engine);
        FUZZ_CHECK(lenient == engine);
    }

    // As bytes: each codec reads back what it wrote, and they write alike.
    const std::string encoded = codecEncode(input);
    FUZZ_CHECK(encoded == transferdigests::base64Encode(input));
    FUZZ_CHECK(codecDecode(encoded, B64_F_STOP_ON_BAD_CHAR, rc) == input && rc == B64_RC_OK);
    std::string back;
    FUZZ_CHECK(transferdigests::base64Decode(encoded, back) && back == input);
    FUZZ_CHECK(transferdigests::base64Decode(transferdigests::base64Encode(input, false), back) &&
               back == input);

    // A stored value under any key decrypts to something, never fails; and
    // what the cipher writes it reads back (up to a 0x03 byte, its padding).
    const CEncrypter2 cipher("a per-installation key");
    (void)cipher.DeEncrypt(input);
    const std::string sealed = cipher.Encrypt(input);
    FUZZ_CHECK(cipher.DeEncrypt(sealed) == input.substr(0, input.find('\x03')));
    return 0;
}
