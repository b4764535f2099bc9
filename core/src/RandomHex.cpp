/*
 * Draws random bytes from the kernel and returns them as lowercase hex text, two digits a byte, or
 * an empty string when the read fails.
 */
#include "RandomHex.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/random.h>

std::string newRandomHex(std::size_t byteCount)
{
    std::vector<unsigned char> bytes(byteCount);
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked for, so each pass requests only the rest.
    while (got < byteCount) {
        const ssize_t n = ::getrandom(bytes.data() + got, byteCount - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::string();
        }
        got += static_cast<std::size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * byteCount);
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 0x0f];
    }
    // The digits may be a key: its bytes do not linger in freed memory.
    std::memset(bytes.data(), 0, bytes.size());
    return hex;
}
