#pragma once
// Shared by the SQLite access classes' sources: moving an owned pointer out.

#include <utility>

// Replaces an owned pointer, leaving null behind.
template <typename T>
T* takePointer(T*& p) noexcept
{
    return std::exchange(p, nullptr);
}
