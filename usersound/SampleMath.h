#pragma once

#include <algorithm>
#include <cmath>

// Small sample-range measures shared by the analysis steps.
namespace greel::samples
{
// Root mean square of count samples; the sum runs in double so long ranges stay exact enough.
inline float rms (const float* x, int count)
{
    if (count <= 0)
        return 0.0f;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += (double) x[i] * (double) x[i];
    return (float) std::sqrt (sum / count);
}

// RMS of the first difference x[i] - x[i - 1] for the count samples from x; x[-1] must exist.
inline float edgeRms (const float* x, int count)
{
    if (count <= 0)
        return 0.0f;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const float d = x[i] - x[i - 1];
        sum += (double) d * (double) d;
    }
    return (float) std::sqrt (sum / count);
}

// Largest absolute value of count samples, 0 for none.
inline float maxAbs (const float* x, int count)
{
    float m = 0.0f;
    for (int i = 0; i < count; ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}
} // namespace greel::samples
