#pragma once
// Pseudo-random bytes for benchmark inputs: xorshift64*, fast, and the same
// bytes on every machine for the same seed, so that two runs (and two
// machines) time the same data and nothing on the way can shrink it.

#include <cstdint>
#include <string>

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

// Writes `size` pseudo-random bytes of the seed to a new file; false when it
// cannot be written.
bool writeRandomFile(const std::string& path, uint64_t size, uint64_t seed);

} // namespace bench
