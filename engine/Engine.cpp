#include "engine/Engine.h"
#include "engine/DrumModels.h"
#include "engine/FastMath.h"
#include "engine/LoneRender.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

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
void renderDrum (Hit& hit, float* left, float* right, int count, lanes::VectorPath) noexcept
{
    renderEachSample<model> (hit, left, right, count);
}

// The kick, the tom and the conga, most often heard alone, in passes over vectors (LoneRender.cpp).
template <>
void renderDrum<drum::kick> (Hit& hit, float* left, float* right, int count, lanes::VectorPath path) noexcept
{
    lone::kick (path, hit, left, right, count);
}

template <>
void renderDrum<drum::tom> (Hit& hit, float* left, float* right, int count, lanes::VectorPath path) noexcept
{
    lone::tom (path, hit, left, right, count);
}

template <>
void renderDrum<drum::conga> (Hit& hit, float* left, float* right, int count, lanes::VectorPath path) noexcept
{
    lone::conga (path, hit, left, right, count);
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

// The stretch limit of a model whose only event besides its anchors is its end test on decays[0].
auto endClear (const Hit& hit, double threshold) noexcept
{
    return [&hit, end = EndGuard (hit.decays[0].factor, threshold)] (int most) { return end.clear (hit.decays[0].value) ? most : 0; };
}

// The running state a stretch keeps in locals: read from the hit before, written back after.
struct Running
{
    double v0, v1, time;
    uint32_t noise;
    float stateA, stateB, smooth;

    explicit Running (const Hit& hit) noexcept
        : v0 (hit.decays[0].value), v1 (hit.decays[1].value), time (hit.time), noise (hit.noise),
          stateA (hit.stateA), stateB (hit.stateB), smooth (hit.smoothLeft)
    {
    }
    void store (Hit& hit) const noexcept
    {
        hit.decays[0].value = v0;
        hit.decays[1].value = v1;
        hit.time = time;
        hit.noise = noise;
        hit.stateA = stateA;
        hit.stateB = stateB;
        hit.smoothLeft = smooth;
    }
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
void renderDrum<drum::clap> (Hit& hit, float* left, float* right, int count, lanes::VectorPath) noexcept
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
        Running r (hit);
        for (int i = 0; i < n; ++i)
        {
            const float w = drum::drawNoise (r.noise);
            const double env = 0.6 * r.v0 + r.v1;
            r.v0 *= f0;
            r.v1 *= f1;
            r.stateA += coefficientA * (w - r.stateA);
            r.stateB += coefficientB * (r.stateA - r.stateB);
            const auto d = (float) (env * (r.stateA - r.stateB) * 2.4);
            r.smooth = r.smooth + (d - r.smooth) * coefficient;
            r.time += dt;
            smoothed[i] = r.smooth;
        }
        r.store (hit);
    };
    renderStretches<drum::clap> (hit, left, right, count, quiet, run);
}

// A snare reading its recorded body: only its noise, the noise's filter and envelope run between
// its anchors and end; without a recorded body it goes sample by sample.
template <>
void renderDrum<drum::snare> (Hit& hit, float* left, float* right, int count, lanes::VectorPath) noexcept
{
    if (hit.part == nullptr)
    {
        renderEachSample<drum::snare> (hit, left, right, count);
        return;
    }
    const auto& s = Hit::snares[hit.voice];
    const double dt = 1.0 / hit.sampleRate, f0 = hit.decays[0].factor;
    const float coefficient = hit.toneCoefficient, noiseCoefficient = (float) s.noiseCoefficient;
    auto run = [&] (int n, float* smoothed)
    {
        Running r (hit);
        const double* body = hit.part + hit.steps;
        for (int i = 0; i < n; ++i)
        {
            const float w = drum::drawNoise (r.noise);
            r.stateA += noiseCoefficient * (w - r.stateA);
            const auto d = (float) (s.noiseLevel * r.v0 * (w - r.stateA) + body[i]);
            r.v0 *= f0;
            r.smooth = r.smooth + (d - r.smooth) * coefficient;
            r.time += dt;
            smoothed[i] = r.smooth;
        }
        r.store (hit);
    };
    renderStretches<drum::snare> (hit, left, right, count, endClear (hit, 0.0008), run);
}

// sineSign (angular x t), asked at one sample, and how many samples after it surely keep that sign:
// those over which the half-turn count stays a hair clear of its next whole count (far more than
// the count's drift by the time's rounding over a stretch). Just past a whole count none do, as the
// sign there may be the library's call either side of the crossing.
struct HeldSign
{
    double angular, step, sign = 0.0;

    HeldSign (double angularSpeed, double dt) noexcept : angular (angularSpeed), step (angularSpeed * dt * (1.0 / drum::pi)) {}

    int settle (double t) noexcept
    {
        const double x = angular * t;
        sign = sineSign (x);
        const double turns = x * (1.0 / drum::pi);
        // Far out the count's rounding nears the margin: there every sample asks.
        if (! (turns < 1.0e6))
            return 0;
        const double whole = (double) (int64_t) turns;
        if (turns - whole < drum::crossingMargin)
            return 0;
        const double clear = (whole + 1.0 - drum::crossingMargin - turns) / step;
        return clear > 0.0 ? (int) std::min (clear, (double) Hit::anchorInterval) : 0;
    }
};

// The cowbell: two square partials through a one-pole filter under one envelope, in runs over which
// both signs hold.
template <>
void renderDrum<drum::cowbell> (Hit& hit, float* left, float* right, int count, lanes::VectorPath) noexcept
{
    const double dt = 1.0 / hit.sampleRate, f0 = hit.decays[0].factor;
    const float coefficient = hit.toneCoefficient;
    auto run = [&] (int n, float* smoothed)
    {
        Running r (hit);
        HeldSign low (hit.angular[0], dt), high (hit.angular[1], dt);
        int lowLeft = 0, highLeft = 0; // samples from here that keep each sign
        for (int i = 0; i < n;)
        {
            if (lowLeft == 0)
                lowLeft = low.settle (r.time) + 1;
            if (highLeft == 0)
                highLeft = high.settle (r.time) + 1;
            const int held = std::min ({ n - i, lowLeft, highLeft });
            const auto square = (float) (low.sign + high.sign);
            for (const int end = i + held; i < end; ++i)
            {
                const double env = r.v0;
                r.v0 *= f0;
                r.stateA += 0.12f * (square - r.stateA);
                const auto d = (float) (env * r.stateA * 0.5);
                r.smooth = r.smooth + (d - r.smooth) * coefficient;
                r.time += dt;
                smoothed[i] = r.smooth;
            }
            lowLeft -= held;
            highLeft -= held;
        }
        r.store (hit);
    };
    renderStretches<drum::cowbell> (hit, left, right, count, endClear (hit, 0.002), run);
}

// The blip in passes: its phases, envelopes and rotor sample by sample, then the sine, which
// depends on nothing running, over the whole stretch at once (it vectorises), then the tone filter.
template <>
void renderDrum<drum::blip> (Hit& hit, float* left, float* right, int count, lanes::VectorPath) noexcept
{
    const double dt = 1.0 / hit.sampleRate, f0 = hit.decays[0].factor, f1 = hit.decays[1].factor;
    const float coefficient = hit.toneCoefficient;
    const double step1 = 620.0 * hit.phaseStep, step2 = 874.2 * hit.phaseStep;
    const double stepSine = hit.rotors[0].stepSine, stepCosine = hit.rotors[0].stepCosine;
    auto run = [&] (int n, float* smoothed)
    {
        Running r (hit);
        double phase1 = hit.phase1, phase2 = hit.phase2, sine = hit.rotors[0].sine, cosine = hit.rotors[0].cosine;
        double env[Hit::anchorInterval], angle[Hit::anchorInterval];
        for (int i = 0; i < n; ++i)
        {
            phase1 += step1;
            phase2 += step2;
            env[i] = r.v0;
            r.v0 *= f0;
            angle[i] = phase1 + 5.0 * r.v1 * sine;
            r.v1 *= f1;
            const double s = sine;
            sine = s * stepCosine + cosine * stepSine;
            cosine = cosine * stepCosine - s * stepSine;
            r.time += dt;
        }
        float d[Hit::anchorInterval];
        for (int i = 0; i < n; ++i)
            d[i] = (float) (fastSineLanes (angle[i]) * env[i] * 0.8);
        for (int i = 0; i < n; ++i)
        {
            r.smooth = r.smooth + (d[i] - r.smooth) * coefficient;
            smoothed[i] = r.smooth;
        }
        r.store (hit);
        hit.phase1 = phase1;
        hit.phase2 = phase2;
        hit.rotors[0].sine = sine;
        hit.rotors[0].cosine = cosine;
    };
    renderStretches<drum::blip> (hit, left, right, count, endClear (hit, 0.001), run);
}

// The shaker: filtered noise under its envelope, faded in over its first 8 ms. Once the time is
// past the fade, the fade is 1 for good and drops out of the product unchanged. The end test reads
// the faded envelope, but the fade is under 1 only before 8 ms, long before the test's 30 ms: the
// running envelope alone rules out the end.
template <>
void renderDrum<drum::shaker> (Hit& hit, float* left, float* right, int count, lanes::VectorPath) noexcept
{
    const double dt = 1.0 / hit.sampleRate, f0 = hit.decays[0].factor;
    const float coefficient = hit.toneCoefficient;
    auto stretch = [&] (int n, float* smoothed, auto fading)
    {
        Running r (hit);
        for (int i = 0; i < n; ++i)
        {
            const float w = drum::drawNoise (r.noise);
            r.stateA += 0.35f * (w - r.stateA);
            r.stateB += 0.08f * (r.stateA - r.stateB);
            double env = r.v0;
            if constexpr (decltype (fading)::value)
                env = std::min (r.time / 0.008, 1.0) * r.v0;
            r.v0 *= f0;
            const auto d = (float) (env * (r.stateA - r.stateB) * 3.0);
            r.smooth = r.smooth + (d - r.smooth) * coefficient;
            r.time += dt;
            smoothed[i] = r.smooth;
        }
        r.store (hit);
    };
    auto run = [&] (int n, float* smoothed)
    {
        // The time only grows, and so does its quotient: past 1 here, past 1 for the whole stretch.
        if (hit.time / 0.008 < 1.0)
            stretch (n, smoothed, std::true_type {});
        else
            stretch (n, smoothed, std::false_type {});
    };
    renderStretches<drum::shaker> (hit, left, right, count, endClear (hit, 0.001), run);
}

// The tambourine: noise less its one-pole low-pass, and one square partial, in runs over which its
// sign holds.
template <>
void renderDrum<drum::tambourine> (Hit& hit, float* left, float* right, int count, lanes::VectorPath) noexcept
{
    const double dt = 1.0 / hit.sampleRate, f0 = hit.decays[0].factor;
    const float coefficient = hit.toneCoefficient;
    auto run = [&] (int n, float* smoothed)
    {
        Running r (hit);
        HeldSign jingle (hit.angular[0], dt);
        for (int i = 0; i < n;)
        {
            const int held = std::min (n - i, jingle.settle (r.time) + 1);
            const double square = 0.09 * jingle.sign;
            for (const int end = i + held; i < end; ++i)
            {
                const float w = drum::drawNoise (r.noise);
                r.stateA += 0.5f * (w - r.stateA);
                const double env = r.v0;
                r.v0 *= f0;
                const auto d = (float) (env * ((w - r.stateA) * 0.8 + square));
                r.smooth = r.smooth + (d - r.smooth) * coefficient;
                r.time += dt;
                smoothed[i] = r.smooth;
            }
        }
        r.store (hit);
    };
    renderStretches<drum::tambourine> (hit, left, right, count, endClear (hit, 0.001), run);
}

// The last argument is the instruction set for the renderers built for more than one.
using Renderer = void (*) (Hit&, float*, float*, int, lanes::VectorPath) noexcept;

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

void Engine::renderAlone (lanes::VectorPath path, Hit& hit, float* left, float* right, int count) noexcept
{
    runners[drum::modelIndex (hit)] (hit, left, right, count, path);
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

bool Engine::anySounding() const noexcept
{
    for (const auto& hit : voices)
        if (hit.active)
            return true;
    return false;
}

void Engine::renderSilence (int count) noexcept
{
    // Meters that have fallen to zero stay there: the factor need not be worked out.
    bool metersMove = false;
    for (float m : meters)
        metersMove = metersMove || m != 0.0f;
    if (metersMove)
    {
        const float k = std::pow (0.9992f, (float) count);
        for (auto& m : meters)
            m *= k;
    }
    if (count > 0 && tables.recordingUnderWay())
        tables.record (vectorPath, 2 * count);
}

void Engine::render (float* left, float* right, int count) noexcept
{
    if (count < 1 || ! anySounding())
    {
        renderSilence (count);
        return;
    }
    const float k = std::pow (0.9992f, (float) count);
    for (auto& m : meters)
        m *= k;
    // Voices that hear noise and whose noise-free part is recorded (or have none) render eight at a
    // time whatever their family, four hats and four others. Other voices with a lane form are
    // grouped by family, four at a time, those reading a recorded part apart from those working it
    // out; the rest render one by one.
    Hit* noisyHits[2][32]; // the low places, then the high
    int noisyCounts[2] = {};
    constexpr int buckets = 2 * lanes::kernelCount;
    Hit* families[buckets][32];
    int sizes[buckets] = {};
    tables.claim (vectorPath, voices, 32, count);
    for (auto& hit : voices)
    {
        if (! hit.active)
            continue;
        if (hit.table >= 0)
        {
            tables.play (vectorPath, hit, left, right, count);
            continue;
        }
        if (hit.sampled)
        {
            for (int j = 0; j < count && hit.active; ++j)
                stepVoice (hit, left[j], right[j]);
            continue;
        }
        if (const auto place = noisy::placeOf (hit); place != noisy::Place::none)
        {
            const int p = place == noisy::Place::low ? 0 : 1;
            noisyHits[p][noisyCounts[p]++] = &hit;
            continue;
        }
        const auto kernel = lanes::kernelFor (hit);
        if (kernel == lanes::Kernel::none)
            runners[drum::modelIndex (hit)] (hit, left, right, count, vectorPath);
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
                    runners[drum::modelIndex (*families[b][k])] (*families[b][k], left, right, count, vectorPath);
                continue;
            }
            group.gather ((lanes::Kernel) (b % lanes::kernelCount), families[b] + first, n);
            group.scatter (lanes::render (vectorPath, group, left, right, count));
        }
    for (int first = 0; first < std::max (noisyCounts[0], noisyCounts[1]); first += noisy::half)
    {
        const auto taken = [&] (int p) { return std::clamp (noisyCounts[p] - first, 0, noisy::half); };
        noisyGroup.gather (noisyHits[0] + first, taken (0), noisyHits[1] + first, taken (1));
        noisy::render (vectorPath, noisyGroup, left, right, count);
        noisyGroup.scatter();
    }
    // A recording under way moves at twice the pace of the music, so it is soon of use.
    tables.record (vectorPath, 2 * count);
}
} // namespace greel
