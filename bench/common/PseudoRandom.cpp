/*
 * Spreads the generator's 64-bit numbers over buffers, texts and whole files.
 */
#include "PseudoRandom.h"

#include <cstdio>

namespace bench {

void PseudoRandom::fill(std::string& buffer)
{
    for (size_t i = 0; i + 8 <= buffer.size(); i += 8) {
        const uint64_t value = next();
        // Shifting takes the lowest byte first whatever the machine's byte order: 0x0102 begins
        // with 02, 01.
        for (size_t b = 0; b < 8; ++b)
            buffer[i + b] = static_cast<char>((value >> (8 * b)) & 0xFF);
    }
}

std::string PseudoRandom::text(size_t length, const std::string& alphabet)
{
    std::string out(length, '\0');
    // Each character uses up one number; the alphabet must not be empty, as the remainder by 0 is
    // undefined.
    for (char& c : out)
        c = alphabet[static_cast<size_t>(next() % alphabet.size())];
    return out;
}

bool writeRandomFile(const std::string& path, uint64_t size, uint64_t seed)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    PseudoRandom source(seed);
    std::string chunk(1 << 20, '\0');
    uint64_t left = size;
    bool ok = true;
    while (ok && left > 0) {
        // The chunk's length, 1048576, is a multiple of 8, so fill leaves no stale tail.
        source.fill(chunk);
        const size_t n = left < chunk.size() ? static_cast<size_t>(left) : chunk.size();
        ok = fwrite(chunk.data(), 1, n, file) == n;
        left -= n;
    }
    // fclose comes first so that the file is closed after a short write too, and an error in the
    // last flush also gives false.
    return fclose(file) == 0 && ok;
}

} // namespace bench
