#pragma once
// Files the benchmarks make and check. Their content is pseudo-random (the
// same on every machine for the same seed), so that nothing on the way can
// shrink it; files are compared by SHA-256, read with the sha256sum command,
// so that the check costs the same whoever wrote them.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// xorshift64*: fast, and the same bytes everywhere for the same seed.
class Bytes {
public:
    explicit Bytes(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next();
    // Fills the buffer (a multiple of 8 bytes; a shorter tail stays as it was).
    void fill(std::string& buffer);

private:
    uint64_t m_state;
};

// prefix, n in at least three digits, suffix: "f-007.bin".
std::string numbered(const char* prefix, unsigned n, const char* suffix);

// Writes `head` followed by pseudo-random bytes, `size` bytes in all.
bool writeRandom(const std::string& path, uint64_t size, uint64_t seed,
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
