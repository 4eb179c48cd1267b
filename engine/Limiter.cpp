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
    writeIndex = 0;
    gain = 1.0f;
    attack = (float) (1.0 - std::exp (-1.0 / (0.0005 * newSampleRate)));
    release = (float) (1.0 - std::exp (-1.0 / (0.12 * newSampleRate)));
}

void Limiter::process (float* left, float* right, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float l = left[i], r = right[i];
        peaks[(size_t) writeIndex] = std::max (std::abs (l), std::abs (r));
        const float m = *std::max_element (peaks.begin(), peaks.end());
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
