#pragma once
// Random names and keys from the kernel's cryptographically secure
// generator. Any thread may call this.

#include <cstddef>
#include <string>

// `byteCount` random bytes as twice as many lower-case hexadecimal digits;
// empty when the generator fails (never a weaker substitute).
std::string newRandomHex(std::size_t byteCount);
