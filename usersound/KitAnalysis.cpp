#include "usersound/Kit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace greel
{
void Kit::analyse (std::vector<float> monoIn, double rateIn, std::vector<float> leftIn, std::vector<float> rightIn)
{
    // The kit plays the sound as it came in; only the working copy is levelled.
    std::vector<float> input = monoIn;

    mono = std::move (monoIn);
    left = std::move (leftIn);
    right = std::move (rightIn);
    rate = rateIn;
    slices.clear();
    assigned.fill (-1);
    assignedScore.fill (0.0f);

    if (left.size() != mono.size() || right.size() != left.size())
    {
        left.clear();
        right.clear();
    }

    // A rate that is not positive would make every time constant meaningless (and the window
    // step zero), so such a sound is treated as too short to cut.
    if (! (rate > 0.0))
        return;
    if ((long long) mono.size() < (long long) (0.15 * rate))
        return;

    double sum = 0.0;
    for (auto v : mono)
        sum += v;
    const double mean = sum / (double) mono.size();
    for (auto& v : mono)
        v = (float) (v - mean);

    float peak = 0.000001f;
    for (auto v : mono)
        peak = std::max (peak, std::abs (v));
    const float scale = 0.9f / peak;
    for (auto& v : mono)
        v *= scale;

    cutAndMeasure();
    dedupe();
    assign();

    mono = std::move (input);
    for (auto& s : slices)
        s.gain = 1.0f;
}
} // namespace greel
