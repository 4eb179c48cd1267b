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

void mixRecordings (VectorPath path, const Playback* playbacks, int n, float* left, float* right, int count) noexcept
{
    (path == VectorPath::wide ? wide::mixRecordings : baseline::mixRecordings) (playbacks, n, left, right, count);
}
} // namespace greel::lanes
