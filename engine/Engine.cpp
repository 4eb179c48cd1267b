#include "engine/Engine.h"
#include "engine/DrumModels.h"
#include "engine/FastMath.h"

#include <algorithm>
#include <cmath>

namespace greel
{
namespace
{
// The voice step of a drum hit over a stretch, with the model's dispatch taken out of the loop:
// the same operations in the same order as stepVoice.
template <drum::Model model>
void renderDrum (Hit& voice, float* left, float* right, int count) noexcept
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

// The kick, the most common and longest voice, in passes: its running state sample by sample,
// then its sine and tanh, which depend on nothing running, over the whole pass at once (they
// vectorise), then the tone filter and the mix. The same operations as drum::kick and stepVoice.
template <>
void renderDrum<drum::kick> (Hit& hit, float* left, float* right, int count) noexcept
{
    constexpr int chunk = 128;
    const auto& k = Hit::kicks[hit.voice];
    const double dt = 1.0 / hit.sampleRate;
    const float scale = drum::kickDrives.scales[hit.voice];
    const float coefficient = hit.toneCoefficient, velocity = hit.velocity;
    const float gainLeft = hit.gainLeft, gainRight = hit.gainRight;
    double phase[chunk], amp[chunk], click[chunk], driven[chunk];
    for (int done = 0; done < count && hit.active;)
    {
        const int wanted = std::min (chunk, count - done);
        int n = 0;
        while (n < wanted && hit.active)
        {
            drum::anchorDue (hit);
            const float noise = drum::drawNoise (hit.noise);
            hit.phase1 += k.frequency * (1.0 + k.pitchDepth * drum::take (hit.decays[1])) * hit.phaseStep;
            phase[n] = hit.phase1;
            amp[n] = drum::take (hit.decays[0]);
            click[n] = k.click * drum::take (hit.decays[2]) * noise;
            if (drum::belowThreshold (hit, amp[n], 0.0008))
                hit.active = false;
            hit.time += dt;
            ++n;
        }
        if (k.triangle)
            for (int j = 0; j < n; ++j)
                driven[j] = (click[j] + drum::triangle (phase[j]) * amp[j]) * k.drive * 1.6;
        else
            for (int j = 0; j < n; ++j)
                driven[j] = (click[j] + fastSineLanes (phase[j]) * amp[j]) * k.drive * 1.6;
        // Rounded to single precision as the formula's tanh takes it; |driven| stays below
        // (click + 1) x drive x 1.6 < 4, inside tanhWithin20's range.
        for (int j = 0; j < n; ++j)
            driven[j] = (double) (float) driven[j];
        for (int j = 0; j < n; ++j)
            driven[j] = tanhWithin20 (driven[j]);
        float smooth = hit.smoothLeft;
        for (int j = 0; j < n; ++j)
        {
            const float d = (float) driven[j] * scale;
            smooth = smooth + (d - smooth) * coefficient;
            left[done + j] += smooth * velocity * gainLeft;
            right[done + j] += smooth * velocity * gainRight;
        }
        hit.smoothLeft = smooth;
        done += n;
    }
}

// Samples before the hit's next anchor: 0 when its next sample anchors.
int beforeAnchor (const Hit& hit) noexcept
{
    return (Hit::anchorInterval - hit.steps % Hit::anchorInterval) % Hit::anchorInterval;
}

// An end test "envelope below threshold" over a stretch (under an anchor interval): the envelope
// falls by no more than `fall` there, so a stretch that starts with it clear of the level cannot
// reach the test's margin. The level's own margin covers the running products' rounding many times
// over.
struct EndGuard
{
    double fall, level;

    EndGuard (double factor, double threshold) noexcept : fall (factor), level (threshold * drum::endMargin * (1.0 + 1.0e-9))
    {
        for (int k = 1; k < Hit::anchorInterval; k *= 2)
            fall *= fall;
    }
    bool clear (double envelope) const noexcept { return envelope * fall > level; }
};

// A model in stretches between its events: a sample that anchors, or where `quiet (most)` (the
// samples of the `most` up to the next anchor that the model's other events leave alone) finds
// none, goes through the model itself; `run (n, smoothed)` works the n samples of a stretch with
// the event tests left out, as none of them can fire there, and leaves their tone-filtered values in
// `smoothed`. The mix, which depends on nothing running, follows over the whole stretch at once (it
// vectorises). The same operations in the same order as stepVoice.
template <drum::Model model, typename Quiet, typename Run>
void renderStretches (Hit& hit, float* left, float* right, int count, Quiet quiet, Run run) noexcept
{
    const double dt = 1.0 / hit.sampleRate;
    const float coefficient = hit.toneCoefficient, velocity = hit.velocity;
    const float gainLeft = hit.gainLeft, gainRight = hit.gainRight;
    int j = 0;
    while (j < count && hit.active)
    {
        const int n = std::min (count - j, beforeAnchor (hit));
        const int stretch = n == 0 ? 0 : quiet (n);
        if (stretch == 0)
        {
            const float d = model (hit);
            hit.smoothLeft = hit.smoothLeft + (d - hit.smoothLeft) * coefficient;
            hit.time += dt;
            left[j] += hit.smoothLeft * velocity * gainLeft;
            right[j] += hit.smoothLeft * velocity * gainRight;
            ++j;
            continue;
        }
        float smoothed[Hit::anchorInterval];
        run (stretch, smoothed);
        for (int i = 0; i < stretch; ++i)
        {
            left[j + i] += smoothed[i] * velocity * gainLeft;
            right[j + i] += smoothed[i] * velocity * gainRight;
        }
        j += stretch;
        hit.steps += stretch;
    }
}

// The clap between its anchors, burst starts and end.
template <>
void renderDrum<drum::clap> (Hit& hit, float* left, float* right, int count) noexcept
{
    const auto& c = Hit::claps[hit.voice];
    const double dt = 1.0 / hit.sampleRate;
    const float coefficient = hit.toneCoefficient;
    const float coefficientA = (float) c.coefficientA, coefficientB = (float) c.coefficientB;
    const double f0 = hit.decays[0].factor, f1 = hit.decays[1].factor;
    const EndGuard tail (f0, 0.002);
    auto quiet = [&] (int most)
    {
        if (! tail.clear (0.6 * hit.decays[0].value))
            return 0;
        if (hit.burstsStarted < c.bursts)
        {
            // The time runs a hair off j x dt by its rounding: a sample short of the burst is safe.
            const double until = (hit.burstsStarted * c.spacing - hit.time) / dt - 1.0;
            return until < (double) most ? std::max ((int) until, 0) : most;
        }
        return most;
    };
    auto run = [&] (int n, float* smoothed)
    {
        double v0 = hit.decays[0].value, v1 = hit.decays[1].value, time = hit.time;
        uint32_t noise = hit.noise;
        float stateA = hit.stateA, stateB = hit.stateB, smooth = hit.smoothLeft;
        for (int i = 0; i < n; ++i)
        {
            const float w = drum::drawNoise (noise);
            const double env = 0.6 * v0 + v1;
            v0 *= f0;
            v1 *= f1;
            stateA += coefficientA * (w - stateA);
            stateB += coefficientB * (stateA - stateB);
            const auto d = (float) (env * (stateA - stateB) * 2.4);
            smooth = smooth + (d - smooth) * coefficient;
            time += dt;
            smoothed[i] = smooth;
        }
        hit.decays[0].value = v0;
        hit.decays[1].value = v1;
        hit.time = time;
        hit.noise = noise;
        hit.stateA = stateA;
        hit.stateB = stateB;
        hit.smoothLeft = smooth;
    };
    renderStretches<drum::clap> (hit, left, right, count, quiet, run);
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
