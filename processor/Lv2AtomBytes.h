#pragma once

#include <cstdint>
#include <cstring>

namespace greel
{
// An LV2 atom's bytes as a host hands them: read whatever their alignment, and stepped over by the
// 64-bit padding LV2 puts between events.
template <typename T>
T loadAtomBytes (const uint8_t* at) noexcept
{
    T value;
    std::memcpy (&value, at, sizeof (T));
    return value;
}

inline uint64_t atomPadded (uint64_t size) noexcept { return (size + 7u) & ~uint64_t { 7 }; }
} // namespace greel
