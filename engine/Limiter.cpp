#include "engine/Limiter.h"

#include <algorithm>
#include <cmath>

namespace greel
{
void Limiter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const int lookAhead = (int) (0.0015 * newSampleRate);
    delayLength = lookAhead < 9 ? 8 : lookAhead;
    delayLeft.assign ((size_t) delayLength, 0.0f);
    delayRight.assign ((size_t) delayLength, 0.0f);
    peaks.assign ((size_t) delayLength, 0.0f);
    candidates.assign ((size_t) delayLength, 0.0f);
    candidateEnds.assign ((size_t) delayLength, 0);
    candidateFront = candidateCount = 0;
    sampleNumber = 0;
    writeIndex = 0;
    gain = 1.0f;
    attack = (float) (1.0 - std::exp (-1.0 / (0.0005 * newSampleRate)));
    release = (float) (1.0 - std::exp (-1.0 / (0.12 * newSampleRate)));
}

float Limiter::windowMaximum (float peak) noexcept
{
    // The maximum of the last delayLength peaks, as a scan of the ring would find it (the ring's
    // initial zeros never matter: peaks are not negative). Each peak enters and leaves the
    // candidates once, so this costs a few steps per sample instead of delayLength.
    if (candidateCount > 0 && candidateEnds[(size_t) candidateFront] <= sampleNumber)
    {
        candidateFront = candidateFront + 1 == delayLength ? 0 : candidateFront + 1;
        --candidateCount;
    }
    auto at = [this] (int k) { const int i = candidateFront + k; return (size_t) (i >= delayLength ? i - delayLength : i); };
    while (candidateCount > 0 && candidates[at (candidateCount - 1)] <= peak)
        --candidateCount;
    candidates[at (candidateCount)] = peak;
    candidateEnds[at (candidateCount)] = sampleNumber + delayLength;
    ++candidateCount;
    ++sampleNumber;
    return candidates[(size_t) candidateFront];
}

void Limiter::process (float* left, float* right, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float l = left[i], r = right[i];
        const float peak = std::max (std::abs (l), std::abs (r));
        peaks[(size_t) writeIndex] = peak;
        const float m = windowMaximum (peak);
        const float target = m > 0.92f ? 0.92f / m : 1.0f;
        gain += (target - gain) * (gain > target ? attack : release);
        left[i] = std::clamp (delayLeft[(size_t) writeIndex] * gain, -1.0f, 1.0f);
        right[i] = std::clamp (delayRight[(size_t) writeIndex] * gain, -1.0f, 1.0f);
        delayLeft[(size_t) writeIndex] = l;
        delayRight[(size_t) writeIndex] = r;
        writeIndex = (writeIndex + 1) % delayLength;
    }
}
} // namespace greel
