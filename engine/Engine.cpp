#include "engine/Engine.h"

#include <cmath>

namespace greel
{
void Engine::stepVoice (Hit& hit, float& left, float& right) noexcept
{
    float outLeft, outRight;
    if (hit.sampled)
    {
        hit.nextSample (outLeft, outRight);
        if (! hit.toneOpen)
        {
            hit.smoothLeft += hit.toneCoefficient * (outLeft - hit.smoothLeft);
            hit.smoothRight += hit.toneCoefficient * (outRight - hit.smoothRight);
            outLeft = hit.smoothLeft;
            outRight = hit.smoothRight;
        }
    }
    else
    {
        const float d = hit.nextDrum();
        hit.smoothLeft = hit.smoothLeft + (d - hit.smoothLeft) * hit.toneCoefficient;
        outLeft = outRight = hit.smoothLeft;
    }
    hit.time += 1.0 / hit.sampleRate;
    left += outLeft * hit.velocity * hit.gainLeft;
    right += outRight * hit.velocity * hit.gainRight;
}

void Engine::render (float* left, float* right, int count) noexcept
{
    const float k = std::pow (0.9992f, (float) count);
    if (count < 1)
    {
        for (auto& m : meters)
            m *= k;
        return;
    }
    for (int t = 0; t < 8; ++t)
    {
        meters[t] *= k;
        for (int v = 4 * t; v < 4 * t + 4; ++v)
        {
            auto& hit = voices[v];
            for (int j = 0; j < count && hit.active; ++j)
                stepVoice (hit, left[j], right[j]);
        }
    }
}
} // namespace greel
