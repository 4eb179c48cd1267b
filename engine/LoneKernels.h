// The lone renderers of the kick, the tom and the conga, included twice by LoneRender.cpp: once as
// plain x86-64 code and once under an AVX2 target, each time in its own namespace (hence no include
// guard), GREEL_WIDE telling which.
//
// The kick and the conga are noise, three envelopes (body, pitch, click) and a phase with a falling
// pitch; the tom is the same without the noise and the click.
// A pass runs from one anchor to the next at most: first the running state sample by sample,
// kept in registers, then what depends on nothing running (noise to float, sine, tanh, mix)
// four samples per instruction, then the tone filter sample by sample. The same operations in
// the same order as drum::kick, drum::tom, drum::conga and Engine::stepVoice, so the same bits.
namespace
{
using lanes::Doubles;
using lanes::Floats;
using lanes::Ints;
using lanes::load;
using lanes::store;
using lanes::Words;

#include "engine/WideBasics.h"

constexpr int passLength = Hit::anchorInterval;

// One pass's samples, padded to whole vectors.
struct alignas (32) Pass
{
    double phase[passLength], body[passLength], click[passLength];
    uint32_t noise[passLength];
    float out[passLength];
};

// What changes from sample to sample: decays[0] (body), [1] (pitch) and [2] (click).
struct Running
{
    uint32_t noise;
    double phase, body, pitch, click, time;
};

// The kick's and the tom's body at sample j: a sine, or a triangle where the model says, of the
// phase under the body's envelope.
template <bool triangle>
GREEL_LANE Doubles bodyAt (const Pass& p, int j) noexcept
{
    const Doubles phase = load<Doubles> (p.phase + j);
    return (triangle ? lanes::triangle (phase) : lanes::fastSine (phase)) * load<Doubles> (p.body + j);
}

// A voice's samples four at a time, with the oscillator its model has.
template <typename Voice>
GREEL_LANE void shapeEach (const Voice& voice, bool triangle, Pass& p, int n) noexcept
{
    if (triangle)
        for (int j = 0; j < n; j += lanes::width)
            voice.template shapeAt<true> (p, j);
    else
        for (int j = 0; j < n; j += lanes::width)
            voice.template shapeAt<false> (p, j);
}

struct Kick
{
    const Hit::KickModel& k;
    const float scale;
    static constexpr bool hearsNoise = true;
    double frequency() const noexcept { return k.frequency; }
    double depth() const noexcept { return k.pitchDepth; }
    static constexpr double threshold = 0.0008;
    static bool ends (Hit& h, double body) noexcept { return drum::belowThreshold (h, body, threshold); }

    template <bool triangle>
    GREEL_LANE void shapeAt (Pass& p, int j) const noexcept
    {
        const Doubles click = k.click * load<Doubles> (p.click + j) * toDoubles (lanes::noiseOf (load<Words> (p.noise + j)));
        const Doubles driven = (click + bodyAt<triangle> (p, j)) * k.drive * 1.6;
        // Rounded to single precision as the model's tanh takes it; |driven| stays below
        // (click + 1) x drive x 1.6 < 4, inside tanhWithin20's range.
        store (p.out + j, toFloats (lanes::tanhWithin20 (toDoubles (toFloats (driven)))) * scale);
    }

    GREEL_LANE void shape (Pass& p, int n) const noexcept { shapeEach (*this, k.triangle, p, n); }
};

struct Tom
{
    const Hit::TomModel& m;
    static constexpr bool hearsNoise = false;
    double frequency() const noexcept { return m.frequency; }
    double depth() const noexcept { return m.pitchDepth; }
    static constexpr double threshold = 0.001;
    static bool ends (Hit& h, double body) noexcept { return drum::belowThreshold (h, body, threshold); }

    template <bool triangle>
    GREEL_LANE void shapeAt (Pass& p, int j) const noexcept
    {
        store (p.out + j, toFloats (bodyAt<triangle> (p, j) * 0.9));
    }

    GREEL_LANE void shape (Pass& p, int n) const noexcept { shapeEach (*this, m.triangle, p, n); }
};

struct Conga
{
    static constexpr bool hearsNoise = true;
    double frequency() const noexcept { return 310.0; }
    double depth() const noexcept { return 0.35; }
    static constexpr double threshold = 0.001;
    // percEnd's test, worked only where its cheap half may pass.
    static bool ends (Hit& h, double body) noexcept
    {
        drum::percEnd (h, body, 0.0);
        return ! h.active;
    }

    GREEL_LANE void shape (Pass& p, int n) const noexcept
    {
        for (int j = 0; j < n; j += lanes::width)
        {
            const Doubles tone = lanes::fastSine (load<Doubles> (p.phase + j)) * load<Doubles> (p.body + j) * 0.9;
            const Doubles click = load<Doubles> (p.click + j) * toDoubles (lanes::noiseOf (load<Words> (p.noise + j))) * 0.15;
            store (p.out + j, toFloats (tone + click));
        }
    }
};

// The running state over n samples, as the model steps it.
template <typename Voice>
GREEL_LANE void run (const Voice& voice, const Hit& hit, double dt, Running& r, Pass& p, int n) noexcept
{
    const double frequency = voice.frequency(), depth = voice.depth(), phaseStep = hit.phaseStep;
    const double bodyFactor = hit.decays[0].factor, pitchFactor = hit.decays[1].factor, clickFactor = hit.decays[2].factor;
    // Unrolled, so that the loop's own count and pointers cost less per sample.
#pragma GCC unroll 4
    for (int j = 0; j < n; ++j)
    {
        if constexpr (Voice::hearsNoise)
        {
            uint32_t x = r.noise;
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            r.noise = p.noise[j] = x;
        }
        r.phase += frequency * (1.0 + depth * r.pitch) * phaseStep;
        r.pitch *= pitchFactor;
        p.phase[j] = r.phase;
        p.body[j] = r.body;
        r.body *= bodyFactor;
        if constexpr (Voice::hearsNoise)
        {
            p.click[j] = r.click;
            r.click *= clickFactor;
        }
        r.time += dt;
    }
}

template <typename Voice>
void render (const Voice& voice, Hit& hit, float* left, float* right, int count) noexcept
{
    const double dt = 1.0 / hit.sampleRate;
    const float coefficient = hit.toneCoefficient, velocity = hit.velocity;
    const float gainLeft = hit.gainLeft, gainRight = hit.gainRight;
    Pass p;
    for (int done = 0; done < count && hit.active;)
    {
        const int wanted = std::min (count - done, passLength - hit.steps % passLength);
        drum::anchorDue (hit); // on the pass's first sample, as the voice step does
        const Running start { hit.noise, hit.phase1, hit.decays[0].value, hit.decays[1].value, hit.decays[2].value, hit.time };
        Running r = start;
        run (voice, hit, dt, r, p, wanted);
        int n = wanted;
        // Between anchors the body envelope only falls, so no end test can pass in a pass whose
        // last value is not under the threshold's margin; in one whose is, the first sample it
        // passes at ends the pass, and the running state is stepped afresh to there.
        if (p.body[n - 1] < Voice::threshold * drum::endMargin)
        {
            double t = start.time;
            for (int j = 0; j < n; ++j, t += dt)
            {
                hit.time = t;
                if (p.body[j] < Voice::threshold * drum::endMargin && Voice::ends (hit, p.body[j]))
                {
                    hit.active = false;
                    n = j + 1;
                    r = start;
                    run (voice, hit, dt, r, p, n);
                    break;
                }
            }
        }
        hit.noise = r.noise;
        hit.phase1 = r.phase;
        hit.decays[0].value = r.body;
        hit.decays[1].value = r.pitch;
        hit.decays[2].value = r.click;
        hit.time = r.time;
        hit.steps += n - 1;
        // The vector part reads whole vectors: the last one's spare lanes hold silence.
        for (int j = n; j % lanes::width != 0; ++j)
        {
            p.phase[j] = p.body[j] = p.click[j] = 0.0;
            p.noise[j] = 0;
        }
        voice.shape (p, n);
        float smooth = hit.smoothLeft;
#pragma GCC unroll 4
        for (int j = 0; j < n; ++j)
        {
            smooth = smooth + (p.out[j] - smooth) * coefficient;
            p.out[j] = smooth;
        }
        hit.smoothLeft = smooth;
        mixRecorded (p.out, velocity, gainLeft, gainRight, left + done, right + done, n);
        done += n;
    }
}

void kick (Hit& hit, float* left, float* right, int count) noexcept
{
    render (Kick { Hit::kicks[hit.voice], drum::kickDrives.scales[hit.voice] }, hit, left, right, count);
}

void tom (Hit& hit, float* left, float* right, int count) noexcept
{
    render (Tom { Hit::toms[hit.voice] }, hit, left, right, count);
}

void conga (Hit& hit, float* left, float* right, int count) noexcept
{
    render (Conga {}, hit, left, right, count);
}
} // namespace
