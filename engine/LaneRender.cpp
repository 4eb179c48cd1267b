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
#define GREEL_BUILT_TWICE "engine/LaneKernels.h"
#include "engine/BuiltTwice.h"
#undef GREEL_BUILT_TWICE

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
