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
    tailMaxima.assign ((size_t) delayLength + 1, 0.0f);
    blockMaximum = 0.0f;
    writeIndex = 0;
    gain = 1.0f;
    attack = (float) (1.0 - std::exp (-1.0 / (0.0005 * newSampleRate)));
    release = (float) (1.0 - std::exp (-1.0 / (0.12 * newSampleRate)));
}

void Limiter::process (float* left, float* right, int count) noexcept
{
    // The maximum of the last delayLength peaks, as a scan of the ring would find it (the ring's
    // initial zeros never matter: peaks are not negative): the window at ring position p holds
    // the previous block's positions after p and the current block up to p.
    float* const tails = tailMaxima.data();
    for (int i = 0; i < count; ++i)
    {
        const int w = writeIndex;
        if (w == 0)
        {
            for (int k = delayLength - 1; k >= 0; --k)
                tails[k] = std::max (tails[k + 1], peaks[(size_t) k]);
            blockMaximum = 0.0f;
        }
        const float l = left[i], r = right[i];
        const float peak = std::max (std::abs (l), std::abs (r));
        peaks[(size_t) w] = peak;
        blockMaximum = std::max (blockMaximum, peak);
        const float m = std::max (blockMaximum, tails[w + 1]);
        const float target = m > 0.92f ? 0.92f / m : 1.0f;
        gain += (target - gain) * (gain > target ? attack : release);
        left[i] = std::clamp (delayLeft[(size_t) w] * gain, -1.0f, 1.0f);
        right[i] = std::clamp (delayRight[(size_t) w] * gain, -1.0f, 1.0f);
        delayLeft[(size_t) w] = l;
        delayRight[(size_t) w] = r;
        writeIndex = w + 1 == delayLength ? 0 : w + 1;
    }
}
} // namespace greel
