// The noisy lanes' kernel compiled once for plain x86-64 and once for AVX2 (without FMA, so the
// bits are the same), chosen at run time.
#include "engine/NoisyLanes.h"
#include "engine/DrumModels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace greel::noisy
{
#define GREEL_BUILT_TWICE "engine/NoisyKernels.h"
#include "engine/BuiltTwice.h"
#undef GREEL_BUILT_TWICE

int render (lanes::VectorPath path, Group& group, float* left, float* right, int count) noexcept
{
    return path == lanes::VectorPath::wide ? wide::renderAny (group, left, right, count) : baseline::renderAny (group, left, right, count);
}
} // namespace greel::noisy
