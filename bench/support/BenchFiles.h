#pragma once
// Inputs the benchmarks make and the outputs they check. Content is
// pseudo-random (xorshift64*: fast, and the same bytes on every machine for
// the same seed), so that two runs, and two machines, time the same data
// and nothing on the way can shrink it. Files are compared by SHA-256, read
// with the sha256sum command, so that the check costs the same whoever
// wrote them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

class PseudoRandom {
public:
    explicit PseudoRandom(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}

    uint64_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }

    // A number in [low, high].
    size_t between(size_t low, size_t high)
    {
        return low + static_cast<size_t>(next() % (high - low + 1));
    }

    // Fills the buffer, eight bytes per step; a tail of fewer than eight
    // bytes is left as it was.
    void fill(std::string& buffer);

    // A text of `length` characters drawn from `alphabet`.
    std::string text(size_t length, const std::string& alphabet);

private:
    uint64_t m_state;
};

// prefix, n in at least three digits, suffix: "f-007.bin".
std::string numbered(const char* prefix, unsigned n, const char* suffix);

// Writes `head` followed by pseudo-random bytes of the seed, `size` bytes in
// all, to a new file; false when it cannot be written.
bool writeRandomFile(const std::string& path, uint64_t size, uint64_t seed,
                     const std::string& head = std::string());

// SHA-256 of each of the files (paths relative to folder, "/"-separated);
// a file that is missing or unreadable has no entry.
std::map<std::string, std::string> digests(const std::vector<std::string>& files,
                                           const std::string& folder);

// How many of the files below folder differ from the reference digests (a
// missing file counts as different).
size_t differing(const std::vector<std::string>& files,
                 const std::map<std::string, std::string>& reference, const std::string& folder);

} // namespace bench
