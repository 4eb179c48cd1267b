// The lane forms of the kick, snare, hat and pitched families: the same operations in the same
// order as their one-voice forms in DrumModels.h and Engine.cpp, four voices per instruction.
// Compiled once for plain x86-64 and once, in renderWide, for AVX2, chosen at run time.
#include "engine/DrumModels.h"
#include "engine/Lanes.h"

#include <array>
#include <cmath>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace greel::lanes
{
namespace
{
using Running = Group::Running;

// One lane of a vector, read or replaced, without making the vector addressable.
GREEL_LANE double lane (Doubles v, int l) noexcept { return __builtin_bit_cast (std::array<double, width>, v)[(size_t) l]; }

template <typename Vector, typename Value>
GREEL_LANE void setLane (Vector& v, int l, Value x) noexcept
{
    auto a = __builtin_bit_cast (std::array<Value, width>, v);
    a[(size_t) l] = x;
    v = __builtin_bit_cast (Vector, a);
}

GREEL_LANE Doubles take (const Group& g, Running& s, int k) noexcept
{
    const Doubles v = s.values[k];
    s.values[k] = v * g.factors[k];
    return v;
}

GREEL_LANE Doubles turn (const Group& g, Running& s, int k) noexcept
{
    const Doubles sine = s.rotorSine[k], cosine = s.rotorCosine[k];
    s.rotorSine[k] = sine * g.rotorStepCosine[k] + cosine * g.rotorStepSine[k];
    s.rotorCosine[k] = cosine * g.rotorStepCosine[k] - sine * g.rotorStepSine[k];
    return sine;
}

// The sine or, in the lanes marked in g.shapes, the triangle of the phase.
GREEL_LANE Doubles wave (const Group& g, Doubles phase) noexcept
{
    const Doubles sine = g.anyOther ? fastSine (phase) : Doubles {};
    return g.anyShape ? (g.shapes != 0 ? triangle (phase) : sine) : sine;
}

// +1 where std::sin (x) > 0, else -1, as greel::sineSign: by the half-turn count away from the
// crossings, by the library's sine near them.
GREEL_LANE Doubles sineSigns (Doubles x, unsigned live) noexcept
{
    constexpr double oneOverPi = 0.31830988618379067154;
    const Doubles halfTurns = x * oneOverPi;
    const Doubles bounded = halfTurns < 1.0e9 ? halfTurns : 1.0e9; // keeps the conversion defined
    const Ints whole = __builtin_convertvector (bounded, Ints);
    const Doubles fraction = halfTurns - __builtin_convertvector (whole, Doubles);
    const Mask sure = (halfTurns < 1.0e8) & (fraction > 1.0e-7) & (fraction < 1.0 - 1.0e-7);
    Doubles sign = __builtin_convertvector (1 - 2 * (whole & 1), Doubles);
    if (const unsigned unsure = ~bits (sure) & live; unsure != 0)
        for (int l = 0; l < width; ++l)
            if ((unsure >> l & 1) != 0)
                setLane (sign, l, std::sin (lane (x, l)) > 0.0 ? 1.0 : -1.0);
    return sign;
}

struct Kick
{
    GREEL_LANE static Floats step (const Group& g, Running& s, unsigned, Doubles& running) noexcept
    {
        const Floats n = drawNoise (s.noise);
        s.phase1 += g.constants[0] * (1.0 + g.constants[1] * take (g, s, 1)) * g.phaseStep;
        const Doubles amp = take (g, s, 0);
        const Doubles body = wave (g, s.phase1) * amp;
        const Doubles driven = (g.constants[2] * take (g, s, 2) * toDoubles (n) + body) * g.constants[3] * 1.6;
        running = amp;
        return toFloats (tanhWithin20 (toDoubles (toFloats (driven)))) * g.scale;
    }
};

struct Snare
{
    GREEL_LANE static Floats step (const Group& g, Running& s, unsigned anchored, Doubles& running) noexcept
    {
        const Floats n = drawNoise (s.noise);
        const Doubles pitch = (1.0 + g.constants[2] * take (g, s, 1)) * g.phaseStep;
        s.phase1 += g.constants[0] * pitch;
        s.phase2 += g.constants[1] * pitch;
        Doubles sine1 {}, sine2 {};
        if (g.anyShape)
        {
            // Snares without a pitch envelope turn rotors, settled from the phases at each anchor.
            if (const unsigned settle = anchored & bits (g.shapes); settle != 0)
                for (int l = 0; l < width; ++l)
                    if ((settle >> l & 1) != 0)
                    {
                        setLane (s.rotorSine[0], l, std::sin (lane (s.phase1, l)));
                        setLane (s.rotorCosine[0], l, std::cos (lane (s.phase1, l)));
                        setLane (s.rotorSine[1], l, std::sin (lane (s.phase2, l)));
                        setLane (s.rotorCosine[1], l, std::cos (lane (s.phase2, l)));
                    }
            sine1 = turn (g, s, 0);
            sine2 = turn (g, s, 1);
        }
        if (g.anyOther)
        {
            sine1 = g.shapes != 0 ? sine1 : fastSine (s.phase1);
            sine2 = g.shapes != 0 ? sine2 : fastSine (s.phase2);
        }
        const Doubles body = sine1 * take (g, s, 2) * 0.5 + sine2 * take (g, s, 3) * 0.3;
        s.stateA += g.scale * (n - s.stateA);
        const Doubles noiseEnv = take (g, s, 0);
        running = noiseEnv;
        return toFloats (g.constants[3] * noiseEnv * toDoubles (n - s.stateA) + body);
    }
};

struct Hat
{
    GREEL_LANE static Floats step (const Group& g, Running& s, unsigned, Doubles& running) noexcept
    {
        const Floats n = drawNoise (s.noise);
        Doubles square {};
        for (int k = 0; k < 6; ++k)
            square += sineSigns (g.angular[k] * s.time, g.live);
        const Doubles metal = g.constants[0] * square;
        s.stateA += g.scale * (toFloats (metal) - s.stateA);
        s.stateB += g.scale * (n - s.stateB);
        const Doubles env = take (g, s, 0);
        running = env;
        return toFloats (env * ((metal - toDoubles (s.stateA)) * 0.6 + g.constants[1] * toDoubles (n - s.stateB) * 1.4) * 0.9);
    }
};

struct Pitched
{
    GREEL_LANE static Floats step (const Group& g, Running& s, unsigned, Doubles& running) noexcept
    {
        const Floats n = drawNoise (s.noise);
        s.phase1 += g.constants[0] * (1.0 + g.constants[1] * take (g, s, 1)) * g.phaseStep;
        const Doubles amp = take (g, s, 0);
        running = amp;
        return toFloats (wave (g, s.phase1) * amp * g.constants[2] + take (g, s, 2) * toDoubles (n) * g.constants[3]);
    }
};

// The first sample at or after `from` at which a sounding lane re-anchors its envelopes.
GREEL_LANE int nextAnchor (const Group& g, int from) noexcept
{
    int next = 1 << 30;
    for (int l = 0; l < width; ++l)
        if ((g.live >> l & 1) != 0)
            next = std::min (next, from + (Hit::anchorInterval - (g.steps[l] + from) % Hit::anchorInterval) % Hit::anchorInterval);
    return next;
}

// An envelope worked afresh from the time, as drum::anchorDue does.
GREEL_LANE void anchorEnvelope (const Hit& h, int k, double time, Doubles& value, int l) noexcept
{
    if (k >= h.decayCount)
        return;
    const double v = std::exp (-time / h.decays[k].tau);
    setLane (value, l, v < drum::silentEnvelope ? 0.0 : v);
}

// The lanes due at sample j re-anchor their envelopes.
GREEL_LANE unsigned anchor (const Group& g, Running& s, int j) noexcept
{
    unsigned anchored = 0;
    for (int l = 0; l < width; ++l)
        if ((g.live >> l & 1) != 0 && (g.steps[l] + j) % Hit::anchorInterval == 0)
        {
            anchored |= 1u << l;
            const Hit& h = *g.hits[l];
            const double t = lane (s.time, l);
            anchorEnvelope (h, 0, t, s.values[0], l);
            anchorEnvelope (h, 1, t, s.values[1], l);
            anchorEnvelope (h, 2, t, s.values[2], l);
            anchorEnvelope (h, 3, t, s.values[3], l);
        }
    return anchored;
}

// Of the lanes whose running envelope is near its end, those the formula ends now.
GREEL_LANE unsigned ending (const Group& g, const Running& s, unsigned near) noexcept
{
    unsigned ends = 0;
    for (int l = 0; l < width; ++l)
    {
        const double t = lane (s.time, l);
        if ((near >> l & 1) != 0 && t > lane (g.earliestEnd, l) && std::exp (-t / g.hits[l]->decays[0].tau) < lane (g.threshold, l))
            ends |= 1u << l;
    }
    return ends;
}

// An ended lane falls silent and is no longer anchored or tested.
GREEL_LANE void end (Group& g, Running& s, int l) noexcept
{
    g.hits[l]->active = false;
    g.live &= ~(1u << l);
    setLane (s.velocity, l, 0.0f);
    setLane (s.values[0], l, 0.0);
    setLane (s.values[1], l, 0.0);
    setLane (s.values[2], l, 0.0);
    setLane (s.values[3], l, 0.0);
}

template <typename Model>
GREEL_LANE int run (Group& g, float* left, float* right, int count) noexcept
{
    constexpr int chunk = 128;
    const Doubles nearLevel = g.threshold * drum::endMargin;
    Running s = g.running;
    int done = 0, due = nextAnchor (g, 0);
    while (done < count && g.live != 0)
    {
        // The mix goes through local buffers, which cannot alias the running state.
        float mixLeft[chunk], mixRight[chunk];
        const int wanted = std::min (chunk, count - done);
        int n = 0;
        for (; n < wanted && g.live != 0; ++n)
        {
            const int j = done + n;
            unsigned anchored = 0;
            if (j == due)
            {
                anchored = anchor (g, s, j);
                due = nextAnchor (g, j + 1);
            }
            Doubles running;
            const Floats d = Model::step (g, s, anchored, running);
            const unsigned near = bits (running < nearLevel) & g.live;
            const unsigned ends = near != 0 ? ending (g, s, near) : 0u;
            s.smooth = s.smooth + (d - s.smooth) * g.toneCoefficient;
            s.time += g.dt;
            const Floats scaled = s.smooth * s.velocity;
            const Floats l = scaled * g.gainLeft, r = scaled * g.gainRight;
            mixLeft[n] = (l[0] + l[1]) + (l[2] + l[3]);
            mixRight[n] = (r[0] + r[1]) + (r[2] + r[3]);
            if (ends != 0)
                for (int e = 0; e < width; ++e)
                    if ((ends >> e & 1) != 0)
                        end (g, s, e);
        }
        for (int j = 0; j < n; ++j)
        {
            left[done + j] += mixLeft[j];
            right[done + j] += mixRight[j];
        }
        done += n;
    }
    g.running = s;
    return done;
}

GREEL_LANE int renderAny (Group& g, float* left, float* right, int count) noexcept
{
    switch (g.kernel)
    {
        case Kernel::kick: return run<Kick> (g, left, right, count);
        case Kernel::snare: return run<Snare> (g, left, right, count);
        case Kernel::hat: return run<Hat> (g, left, right, count);
        case Kernel::pitched: return run<Pitched> (g, left, right, count);
        case Kernel::none: break;
    }
    return 0;
}

int renderBaseline (Group& g, float* left, float* right, int count) noexcept
{
    return renderAny (g, left, right, count);
}

[[gnu::target ("avx2")]] int renderWide (Group& g, float* left, float* right, int count) noexcept
{
    return renderAny (g, left, right, count);
}
} // namespace

int render (VectorPath path, Group& group, float* left, float* right, int count) noexcept
{
    return path == VectorPath::wide ? renderWide (group, left, right, count) : renderBaseline (group, left, right, count);
}
} // namespace greel::lanes
