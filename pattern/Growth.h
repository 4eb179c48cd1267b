#pragma once

#include "pattern/Pattern.h"

#include <cstdint>

namespace greel
{
// One grown hit of a bar: velocity 0 and parent -1 mean nothing grows there.
struct GreelCell
{
    float velocity = 0.0f;
    int parent = -1;
};

// The 32-bit mixing function behind every generative choice.
uint32_t stepHash (uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) noexcept;

// Fills out[0..15] with the hits that grow on the track's empty steps in this bar.
void greelBar (const Pattern& pattern, int track, int bar, int length, float greels, GreelCell* out) noexcept;
} // namespace greel
