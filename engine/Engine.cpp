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
void renderEachSample (Hit& voice, float* left, float* right, int count) noexcept
{
    // A copy the output cannot alias, so that its running state stays in registers.
    Hit hit = voice;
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
    voice = hit;
}

// A model's renderer: sample by sample unless it has a form of its own below.
template <drum::Model model>
void renderDrum (Hit& hit, float* left, float* right, int count) noexcept
{
    renderEachSample<model> (hit, left, right, count);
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

// The clap in stretches between its events: a sample that anchors, may begin a burst or may end
// the hit goes through drum::clap itself; the samples between run the same operations with the
// anchoring, burst and end tests left out, as none of them can fire there.
// A snare reading its recorded body: between anchors, and while its noise envelope cannot reach
// the end test's level, only the noise, its filter and the envelope run sample by sample; the
// rest goes through drum::snare itself. The same operations in the same order as drum::snare.
template <>
void renderDrum<drum::snare> (Hit& hit, float* left, float* right, int count) noexcept
{
    if (hit.part == nullptr)
    {
        renderEachSample<drum::snare> (hit, left, right, count);
        return;
    }
    const auto& s = Hit::snares[hit.voice];
    const double dt = 1.0 / hit.sampleRate;
    const float coefficient = hit.toneCoefficient, velocity = hit.velocity;
    const float gainLeft = hit.gainLeft, gainRight = hit.gainRight;
    const auto noiseCoefficient = (float) s.noiseCoefficient;
    const double f0 = hit.decays[0].factor;
    // Over a stretch (under an anchor interval) the envelope falls by no more than this; the margin
    // covers the running product's rounding many times over.
    double fall = f0;
    for (int k = 1; k < Hit::anchorInterval; k *= 2)
        fall *= fall;
    const double safeLevel = 0.0008 * drum::endMargin * (1.0 + 1.0e-9);
    int j = 0;
    while (j < count && hit.active)
    {
        int quiet = std::min (count - j, (Hit::anchorInterval - hit.steps % Hit::anchorInterval) % Hit::anchorInterval);
        if (hit.decays[0].value * fall <= safeLevel)
            quiet = 0;
        if (quiet == 0)
        {
            const float d = drum::snare (hit);
            hit.smoothLeft = hit.smoothLeft + (d - hit.smoothLeft) * coefficient;
            hit.time += dt;
            left[j] += hit.smoothLeft * velocity * gainLeft;
            right[j] += hit.smoothLeft * velocity * gainRight;
            ++j;
            continue;
        }
        const double* body = hit.part + hit.steps;
        double env = hit.decays[0].value, time = hit.time;
        uint32_t noise = hit.noise;
        float stateA = hit.stateA, smooth = hit.smoothLeft;
        float smoothed[Hit::anchorInterval];
        for (int i = 0; i < quiet; ++i)
        {
            const float n = drum::drawNoise (noise);
            stateA += noiseCoefficient * (n - stateA);
            const auto d = (float) (s.noiseLevel * env * (n - stateA) + body[i]);
            env *= f0;
            smooth = smooth + (d - smooth) * coefficient;
            time += dt;
            smoothed[i] = smooth;
        }
        for (int i = 0; i < quiet; ++i)
        {
            left[j + i] += smoothed[i] * velocity * gainLeft;
            right[j + i] += smoothed[i] * velocity * gainRight;
        }
        j += quiet;
        hit.decays[0].value = env;
        hit.time = time;
        hit.noise = noise;
        hit.stateA = stateA;
        hit.smoothLeft = smooth;
        hit.steps += quiet;
    }
}

template <>
void renderDrum<drum::clap> (Hit& hit, float* left, float* right, int count) noexcept
{
    const auto& c = Hit::claps[hit.voice];
    const double dt = 1.0 / hit.sampleRate;
    const float coefficient = hit.toneCoefficient, velocity = hit.velocity;
    const float gainLeft = hit.gainLeft, gainRight = hit.gainRight;
    const float coefficientA = (float) c.coefficientA, coefficientB = (float) c.coefficientB;
    const double f0 = hit.decays[0].factor, f1 = hit.decays[1].factor;
    // Over a stretch (under an anchor interval) the tail falls by no more than this: a stretch that
    // starts with 0.6 x tail this far above the end test's level cannot reach it. The margin covers
    // the running products' rounding many times over.
    double tailFall = f0;
    for (int k = 1; k < Hit::anchorInterval; k *= 2)
        tailFall *= tailFall;
    const double safeLevel = 0.002 * drum::endMargin * (1.0 + 1.0e-9);
    int j = 0;
    while (j < count && hit.active)
    {
        int quiet = std::min (count - j, (Hit::anchorInterval - hit.steps % Hit::anchorInterval) % Hit::anchorInterval);
        if (hit.burstsStarted < c.bursts)
        {
            // The time runs a hair off j x dt by its rounding: a sample short of the burst is safe.
            const double until = (hit.burstsStarted * c.spacing - hit.time) / dt - 1.0;
            quiet = until < (double) quiet ? std::max ((int) until, 0) : quiet;
        }
        if (0.6 * hit.decays[0].value * tailFall <= safeLevel)
            quiet = 0;
        if (quiet == 0)
        {
            const float d = drum::clap (hit);
            hit.smoothLeft = hit.smoothLeft + (d - hit.smoothLeft) * coefficient;
            hit.time += dt;
            left[j] += hit.smoothLeft * velocity * gainLeft;
            right[j] += hit.smoothLeft * velocity * gainRight;
            ++j;
            continue;
        }
        // The running state sample by sample, then the mix, which depends on nothing running,
        // over the whole stretch at once (it vectorises).
        double v0 = hit.decays[0].value, v1 = hit.decays[1].value, time = hit.time;
        uint32_t noise = hit.noise;
        float stateA = hit.stateA, stateB = hit.stateB, smooth = hit.smoothLeft;
        float smoothed[Hit::anchorInterval];
        for (int i = 0; i < quiet; ++i)
        {
            const float n = drum::drawNoise (noise);
            const double env = 0.6 * v0 + v1;
            v0 *= f0;
            v1 *= f1;
            stateA += coefficientA * (n - stateA);
            stateB += coefficientB * (stateA - stateB);
            const auto d = (float) (env * (stateA - stateB) * 2.4);
            smooth = smooth + (d - smooth) * coefficient;
            time += dt;
            smoothed[i] = smooth;
        }
        for (int i = 0; i < quiet; ++i)
        {
            left[j + i] += smoothed[i] * velocity * gainLeft;
            right[j + i] += smoothed[i] * velocity * gainRight;
        }
        j += quiet;
        hit.decays[0].value = v0;
        hit.decays[1].value = v1;
        hit.time = time;
        hit.noise = noise;
        hit.stateA = stateA;
        hit.stateB = stateB;
        hit.smoothLeft = smooth;
        hit.steps += quiet;
    }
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
    // Voices with a lane form are grouped by family, four at a time, those reading a recorded
    // part apart from those working it out; the rest render one by one.
    constexpr int buckets = 2 * lanes::kernelCount;
    Hit* families[buckets][32];
    int sizes[buckets] = {};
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
        {
            const int b = (int) kernel + (hit.part != nullptr ? lanes::kernelCount : 0);
            families[b][sizes[b]++] = &hit;
        }
    }
    for (int b = 0; b < buckets; ++b)
        for (int first = 0; first < sizes[b]; first += lanes::width)
        {
            const int n = std::min (lanes::width, sizes[b] - first);
            if (n == 1 || (n == 2 && vectorPath == lanes::VectorPath::baseline))
            {
                // Four lanes cost more than one voice on its own, and in pairs of SSE2 registers
                // more than two.
                for (int k = first; k < first + n; ++k)
                    runners[drum::modelIndex (*families[b][k])] (*families[b][k], left, right, count);
                continue;
            }
            group.gather ((lanes::Kernel) (b % lanes::kernelCount), families[b] + first, n);
            group.scatter (lanes::render (vectorPath, group, left, right, count));
        }
    // A recording under way moves at twice the pace of the music, so it is soon of use.
    tables.record (2 * count);
}
} // namespace greel
