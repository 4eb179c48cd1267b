// The lane forms of the kick, snare, hat and pitched families: the same operations in the same
// order as their one-voice forms in DrumModels.h and Engine.cpp, four voices per instruction.
// The kernels are compiled once for plain x86-64 and once for AVX2, chosen at run time.
#include "engine/DrumModels.h"
#include "engine/Lanes.h"

#include <array>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace greel::lanes
{
namespace baseline
{
#define GREEL_LANES_AVX2 0
#include "engine/LaneKernels.h"
#undef GREEL_LANES_AVX2
}

#if defined(__clang__)
// Clang, which only the fuzzing build uses, will not take GCC's target pragma over the shared
// lane helpers: that build keeps to the plain kernels.
namespace wide = baseline;
#else
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide
{
#define GREEL_LANES_AVX2 1
#include "engine/LaneKernels.h"
#undef GREEL_LANES_AVX2
}
#pragma GCC pop_options
#endif

int render (VectorPath path, Group& group, float* left, float* right, int count) noexcept
{
    return path == VectorPath::wide ? wide::renderAny (group, left, right, count) : baseline::renderAny (group, left, right, count);
}

void mixRecorded (VectorPath path, const float* from, float velocity, float gainLeft, float gainRight, float* left,
                  float* right, int n) noexcept
{
    (path == VectorPath::wide ? wide::mixRecorded : baseline::mixRecorded) (from, velocity, gainLeft, gainRight, left, right, n);
}
} // namespace greel::lanes
