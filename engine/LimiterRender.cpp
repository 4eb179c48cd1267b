/*
 * Forwards the limiter's peak and delay loops to one of two builds of the same kernels, `wide` or
 * `baseline`, chosen per call by the vector path; both give the same bits.
 */
#include "engine/LimiterRender.h"
#include "engine/LaneMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace greel::limiting
{
// The kernel file that BuiltTwice.h compiles into both namespaces; undefined right after, so later
// includes do not see it.
#define GREEL_BUILT_TWICE "engine/LimiterKernels.h"
#include "engine/BuiltTwice.h"
#undef GREEL_BUILT_TWICE

float peaks (lanes::VectorPath path, const float* left, const float* right, float* peak, int count, float most) noexcept
{
    return (path == lanes::VectorPath::wide ? wide::peaks : baseline::peaks) (left, right, peak, count, most);
}

void delay (lanes::VectorPath path, float* left, float* right, float* delayedLeft, float* delayedRight, const float* gains,
            float gain, bool clip, int count) noexcept
{
    (path == lanes::VectorPath::wide ? wide::delay : baseline::delay) (left, right, delayedLeft, delayedRight, gains, gain, clip, count);
}
} // namespace greel::limiting
