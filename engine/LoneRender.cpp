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
namespace baseline
{
#define GREEL_LONE_AVX2 0
#include "engine/LoneKernels.h"
#undef GREEL_LONE_AVX2
}

#if defined(__clang__)
// Clang, which only the fuzzing build uses, will not take GCC's target pragma over the shared
// lane helpers: that build keeps to the plain renderers.
namespace wide = baseline;
#else
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide
{
#define GREEL_LONE_AVX2 1
#include "engine/LoneKernels.h"
#undef GREEL_LONE_AVX2
}
#pragma GCC pop_options
#endif

void kick (lanes::VectorPath use, Hit& hit, float* left, float* right, int count) noexcept
{
    (use == lanes::VectorPath::wide ? wide::kick : baseline::kick) (hit, left, right, count);
}

void conga (lanes::VectorPath use, Hit& hit, float* left, float* right, int count) noexcept
{
    (use == lanes::VectorPath::wide ? wide::conga : baseline::conga) (hit, left, right, count);
}
} // namespace greel::lone
