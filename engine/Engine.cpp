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
