#pragma once

// Four voices side by side: GCC's generic vectors of four lanes, and the elementary functions of
// FastMath.h written for them with the same operations in the same order, so every lane gives the
// same bits as the one-voice form. The types lower to pairs of SSE2 registers in plain x86-64
// code and to single AVX2 registers inside functions built for AVX2 (see LaneRender.cpp). Every helper
// is forced inline so that it takes the instruction set of the function it is used in.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

#include "engine/FastMath.h"

#include <cstdint>
#include <cstring>

#define GREEL_LANE [[gnu::always_inline]] inline

namespace greel::lanes
{
inline constexpr int width = 4;
using Doubles = double __attribute__ ((vector_size (32), aligned (32)));
using Mask = int64_t __attribute__ ((vector_size (32), aligned (32)));
using Bits = uint64_t __attribute__ ((vector_size (32), aligned (32)));
using Floats = float __attribute__ ((vector_size (16)));
using Ints = int32_t __attribute__ ((vector_size (16)));
using Words = uint32_t __attribute__ ((vector_size (16)));

GREEL_LANE Doubles splat (double x) noexcept { return Doubles {} + x; }

// A vector from memory that need not be aligned, and back.
template <typename Vector, typename Value>
GREEL_LANE Vector load (const Value* from) noexcept
{
    Vector v;
    std::memcpy (&v, from, sizeof v);
    return v;
}

template <typename Vector, typename Value>
GREEL_LANE void store (Value* to, Vector v) noexcept
{
    std::memcpy (to, &v, sizeof v);
}
// An xorshift32 state as the float in [-1, 1) that drum::drawNoise makes of it.
GREEL_LANE Floats noiseOf (Words x) noexcept
{
    const Ints low = (Ints) (x & 0xFFFFFFu); // below 2^24: the signed conversion is exact
    return __builtin_convertvector (low, Floats) * (1.0f / 8388608.0f) - 1.0f;
}

// xorshift32 in every lane, as drum::drawNoise.
GREEL_LANE Floats drawNoise (Words& x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return noiseOf (x);
}

// As greel::fastSineLanes.
GREEL_LANE Doubles fastSine (Doubles x) noexcept
{
    const auto q = quarterTurn (x);
    const Bits turns = (Bits) q.shifted;
    const Bits odd = 0 - (turns & 1);
    const Bits chosen = (((Bits) q.cosine & odd) | ((Bits) q.sine & ~odd)) ^ ((turns & 2) << 62);
    return (Doubles) chosen;
}

// floor (x) for |x| below 2^51: round to nearest through the shift, then step down where it rose.
GREEL_LANE Doubles floorOf (Doubles x) noexcept
{
    constexpr double roundingShift = 6755399441055744.0;
    const Doubles nearest = (x + roundingShift) - roundingShift;
    return nearest > x ? nearest - 1.0 : nearest;
}

// As drum::triangle.
GREEL_LANE Doubles triangle (Doubles phase) noexcept
{
    constexpr double twoPi = 2.0 * 3.14159265358979323846;
    const Doubles cycles = phase * (1.0 / twoPi);
    const Doubles distance = cycles - floorOf (cycles + 0.5);
    return 4.0 * (Doubles) ((Bits) distance & 0x7FFFFFFFFFFFFFFFull) - 1.0;
}

// As greel::fastExp.
GREEL_LANE Doubles fastExp (Doubles x) noexcept
{
    const auto [shifted, p] = expSeries (x);
    const Bits scale = ((Bits) shifted + 1023) << 52;
    return p * (Doubles) scale;
}

// As greel::tanhWithin20.
GREEL_LANE Doubles tanhWithin20 (Doubles x) noexcept
{
    const Bits sign = (Bits) x & 0x8000000000000000ull;
    const Doubles a = (Doubles) ((Bits) x ^ sign);
    const Doubles e = fastExp (-2.0 * a);
    const Doubles t = (1.0 - e) / (1.0 + e);
    return (Doubles) ((Bits) t | sign);
}
} // namespace greel::lanes

#pragma GCC diagnostic pop
