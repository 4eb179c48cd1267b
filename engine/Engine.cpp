#include "engine/Engine.h"
#include "engine/DrumModels.h"
#include "engine/FastMath.h"
#include "engine/LoneRender.h"

#include <algorithm>
#include <cmath>

namespace greel
{
namespace
{
// The voice step of a drum hit over a stretch, with the model's dispatch taken out of the loop:
// the same operations in the same order as stepVoice.
template <drum::Model model>
void renderDrum (Hit& hit, float* left, float* right, int count) noexcept
{
    const double dt = 1.0 / hit.sampleRate;
    const float coefficient = hit.toneCoefficient, velocity = hit.velocity;
    const float gainLeft = hit.gainLeft, gainRight = hit.gainRight;
    float smooth = hit.smoothLeft;
    for (int j = 0; j < count && hit.active; ++j)
    {
        const float d = model (hit);
        smooth = smooth + (d - smooth) * coefficient;
        hit.time += dt;
        left[j] += smooth * velocity * gainLeft;
        right[j] += smooth * velocity * gainRight;
    }
    hit.smoothLeft = smooth;
}

// The kick and the conga, most often heard alone, in passes over vectors (LoneRender.cpp).
template <>
void renderDrum<drum::kick> (Hit& hit, float* left, float* right, int count) noexcept
{
    lone::kick (lone::path, hit, left, right, count);
}

template <>
void renderDrum<drum::conga> (Hit& hit, float* left, float* right, int count) noexcept
{
    lone::conga (lone::path, hit, left, right, count);
}

using Renderer = void (*) (Hit&, float*, float*, int) noexcept;

constexpr Renderer runners[] = {
    renderDrum<drum::kick>, renderDrum<drum::snare>, renderDrum<drum::hat>, renderDrum<drum::tom>, renderDrum<drum::clap>,
    renderDrum<drum::rimshot>, renderDrum<drum::rim909>, renderDrum<drum::clave>, renderDrum<drum::cowbell>,
    renderDrum<drum::wood>, renderDrum<drum::sideStick>,
    renderDrum<drum::blip>, renderDrum<drum::conga>, renderDrum<drum::shaker>, renderDrum<drum::tambourine>,
    renderDrum<drum::bongo>, renderDrum<drum::zap>
};
} // namespace

void Engine::prepare (double rate)
{
    sampleRate = rate;
    tables.prepare (rate);
}

void Engine::renderAlone (Hit& hit, float* left, float* right, int count) noexcept
{
    runners[drum::modelIndex (hit)] (hit, left, right, count);
}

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
    for (auto& m : meters)
        m *= k;
    if (count < 1)
        return;
    // Voices with a lane form are grouped by family, four at a time; the rest render one by one.
    Hit* families[lanes::kernelCount][32];
    int sizes[lanes::kernelCount] = {};
    tables.claim (voices, 32);
    for (auto& hit : voices)
    {
        if (! hit.active)
            continue;
        if (hit.table >= 0)
        {
            tables.play (hit, left, right, count);
            continue;
        }
        if (hit.sampled)
        {
            for (int j = 0; j < count && hit.active; ++j)
                stepVoice (hit, left[j], right[j]);
            continue;
        }
        const auto kernel = lanes::kernelFor (hit);
        if (kernel == lanes::Kernel::none)
            runners[drum::modelIndex (hit)] (hit, left, right, count);
        else
            families[(int) kernel][sizes[(int) kernel]++] = &hit;
    }
    for (int f = 0; f < lanes::kernelCount; ++f)
        for (int first = 0; first < sizes[f]; first += lanes::width)
        {
            const int n = std::min (lanes::width, sizes[f] - first);
            if (n == 1 || (n == 2 && vectorPath == lanes::VectorPath::baseline))
            {
                // Four lanes cost more than one voice on its own, and in pairs of SSE2 registers
                // more than two.
                for (int k = first; k < first + n; ++k)
                    runners[drum::modelIndex (*families[f][k])] (*families[f][k], left, right, count);
                continue;
            }
            group.gather ((lanes::Kernel) f, families[f] + first, n);
            group.scatter (lanes::render (vectorPath, group, left, right, count));
        }
    // A recording under way moves at twice the pace of the music, so it is soon of use.
    tables.record (2 * count);
}
} // namespace greel
