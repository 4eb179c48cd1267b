// The lone renderers compiled once for plain x86-64 and once for AVX2 (without FMA, so the bits
// are the same), chosen at run time.
#include "engine/LoneRender.h"
#include "engine/DrumModels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace greel::lone
{
#define GREEL_BUILT_TWICE "engine/LoneKernels.h"
#include "engine/BuiltTwice.h"
#undef GREEL_BUILT_TWICE

void kick (lanes::VectorPath use, Hit& hit, float* left, float* right, int count) noexcept
{
    (use == lanes::VectorPath::wide ? wide::kick : baseline::kick) (hit, left, right, count);
}

void tom (lanes::VectorPath use, Hit& hit, float* left, float* right, int count) noexcept
{
    (use == lanes::VectorPath::wide ? wide::tom : baseline::tom) (hit, left, right, count);
}

void conga (lanes::VectorPath use, Hit& hit, float* left, float* right, int count) noexcept
{
    (use == lanes::VectorPath::wide ? wide::conga : baseline::conga) (hit, left, right, count);
}
} // namespace greel::lone
