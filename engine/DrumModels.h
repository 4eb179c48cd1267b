#pragma once

// The drum models in running form, one sample per call, shared by the hit (one sample at a time)
// and the engine (a stretch at a time). Each follows its formula over the time since the start:
// envelopes are advanced by a constant factor per sample and recomputed from the time every
// Hit::anchorInterval samples, oscillators read accumulated phases or the time through fastSine or
// turn as rotors, and every end test is settled by the formula itself when the running value is
// near its threshold.
#include "engine/FastMath.h"
#include "engine/Hit.h"

#include <algorithm>
#include <cmath>

namespace greel::drum
{
inline constexpr double pi = 3.14159265358979323846;
inline constexpr double twoPi = 2.0 * pi;
// An envelope this far above its end threshold cannot be under it by the running form's rounding
// (about 1e-12 of its value), so only closer to it is the end test worked from the formula.
inline constexpr double endMargin = 1.0 + 1.0e-7;
// Envelopes below this are taken as silent, which keeps the running products out of subnormals.
inline constexpr double silentEnvelope = 1.0e-30;

inline double triangle (double phase) noexcept
{
    const double cycles = phase * (1.0 / twoPi);
    return 4.0 * std::abs (cycles - std::floor (cycles + 0.5)) - 1.0;
}

// xorshift32; one draw per sample for the models that use noise.
inline float drawNoise (uint32_t& x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return (float) (x & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
}

inline double exactEnvelope (const Hit& h, int k) noexcept { return std::exp (-h.time / h.decays[k].tau); }

// The envelope's value at this sample; it then moves on by one sample.
inline double take (Hit::Decay& d) noexcept
{
    const double v = d.value;
    d.value *= d.factor;
    return v;
}

// Every anchorInterval samples (the first included) the envelopes are worked afresh from the time.
inline bool anchorDue (Hit& h) noexcept
{
    if (h.steps++ % Hit::anchorInterval != 0)
        return false;
    for (int k = 0; k < h.decayCount; ++k)
    {
        const double v = exactEnvelope (h, k);
        h.decays[k].value = v < silentEnvelope ? 0.0 : v;
    }
    return true;
}

// An end test "envelope below threshold": decided by the running value unless it is within the
// margin, where the formula decides, so the hit ends on exactly the sample the formula says.
inline bool belowThreshold (const Hit& h, double running, double threshold) noexcept
{
    return running < threshold * endMargin && exactEnvelope (h, 0) < threshold;
}

// A constant-speed sine's value at this sample; it then turns on by one sample.
inline double turn (Hit::Rotor& r) noexcept
{
    const double sine = r.sine, cosine = r.cosine;
    r.sine = sine * r.stepCosine + cosine * r.stepSine;
    r.cosine = cosine * r.stepCosine - sine * r.stepSine;
    return sine;
}

inline void settle (Hit::Rotor& r, double phase) noexcept
{
    r.sine = std::sin (phase);
    r.cosine = std::cos (phase);
}

// sin (angular[k] x t), the rim's partials: turned each sample, worked from the time at every anchor.
inline double timedSine (Hit& h, int k, bool anchored) noexcept
{
    if (anchored)
        settle (h.rotors[k], h.angular[k] * h.time);
    return turn (h.rotors[k]);
}

// The output scale of each kick: 0.8 over tanh (drive x 1.6), in single precision.
struct KickDrives
{
    float scales[6];
    KickDrives() noexcept
    {
        for (int v = 0; v < 6; ++v)
            scales[v] = 0.8f / std::tanh ((float) (Hit::kicks[v].drive * 1.6));
    }
};
inline const KickDrives kickDrives;

inline float kick (Hit& h) noexcept
{
    const auto& k = Hit::kicks[h.voice];
    anchorDue (h);
    const float n = drawNoise (h.noise);
    h.phase1 += k.frequency * (1.0 + k.pitchDepth * take (h.decays[1])) * h.phaseStep;
    const double amp = take (h.decays[0]);
    const double body = (k.triangle ? triangle (h.phase1) : fastSine (h.phase1)) * amp;
    const float driven = (float) ((k.click * take (h.decays[2]) * n + body) * k.drive * 1.6);
    const float out = fastTanh (driven) * kickDrives.scales[h.voice];
    if (belowThreshold (h, amp, 0.0008))
        h.active = false;
    return out;
}

// The snare's tuned body: two sines under their envelopes, with an optional pitch drop. It hears no
// noise, so a recording of it (Hit::part) can stand in for it.
inline double snareBody (Hit& h, bool anchored) noexcept
{
    const auto& s = Hit::snares[h.voice];
    const double pitch = (1.0 + s.pitchDepth * take (h.decays[1])) * h.phaseStep;
    h.phase1 += s.frequency1 * pitch;
    h.phase2 += s.frequency2 * pitch;
    double sine1, sine2;
    if (s.pitchDepth == 0.0)
    {
        // Without a pitch envelope both phases advance by constant steps: the rotors follow them.
        if (anchored)
        {
            settle (h.rotors[0], h.phase1);
            settle (h.rotors[1], h.phase2);
        }
        sine1 = turn (h.rotors[0]);
        sine2 = turn (h.rotors[1]);
    }
    else
    {
        sine1 = fastSine (h.phase1);
        sine2 = fastSine (h.phase2);
    }
    return sine1 * take (h.decays[2]) * 0.5 + sine2 * take (h.decays[3]) * 0.3;
}

inline float snare (Hit& h) noexcept
{
    const auto& s = Hit::snares[h.voice];
    const bool anchored = anchorDue (h);
    const float n = drawNoise (h.noise);
    const double body = h.part != nullptr ? h.part[h.steps - 1] : snareBody (h, anchored);
    h.stateA += (float) s.noiseCoefficient * (n - h.stateA);
    const double noiseEnv = take (h.decays[0]);
    const float out = (float) (s.noiseLevel * noiseEnv * (n - h.stateA) + body);
    if (belowThreshold (h, noiseEnv, 0.0008))
        h.active = false;
    return out;
}

inline constexpr double crossingMargin = 1.0e-6;

// A hat partial's sign from the time, as the formula has it, and where its next crossing lies.
// Right at a crossing the next sample is settled from the time too, as the sign flips just after it.
inline void settlePartial (Hit& h, int k, double t) noexcept
{
    const double x = h.angular[k] * t;
    const double turns = x * (1.0 / pi);
    const double whole = (double) (int64_t) turns; // turns >= 0: truncation is the floor
    h.halfTurns[k] = turns;
    h.nextCrossings[k] = turns - whole < crossingMargin ? whole : whole + 1.0;
    h.partialSigns[k] = sineSign (x);
}

// The hat's metal as the mix takes it: six square partials less their one-pole low-pass (stateA),
// times 0.6. It hears no noise, so a recording of it (Hit::part) can stand in for it. Each
// partial's sign holds until its running half-turn count comes within a hair of the next whole
// count (far more than the count's rounding over an anchor interval); from there the sign is
// worked from the time, which settles every zero crossing exactly as the formula's sine does.
inline double hatMetal (Hit& h, double t, bool anchored) noexcept
{
    const auto& m = Hit::hats[h.voice];
    double square = 0.0;
    for (int k = 0; k < 6; ++k)
    {
        h.halfTurns[k] += h.halfTurnSteps[k];
        if (anchored || h.halfTurns[k] > h.nextCrossings[k] - crossingMargin)
            settlePartial (h, k, t);
        square += h.partialSigns[k];
    }
    const double metal = m.metal * 0.14 * square;
    h.stateA += (float) m.coefficient * ((float) metal - h.stateA);
    return (metal - h.stateA) * 0.6;
}

// n samples of hatMetal, the time moving on by one sample after each, as the recording of the
// metal takes them: the same values, worked with the running counts kept apart from the hit.
void hatMetalRun (Hit& h, double* out, int n) noexcept;

inline float hat (Hit& h) noexcept
{
    const auto& m = Hit::hats[h.voice];
    const double t = h.time;
    const bool anchored = anchorDue (h);
    const float n = drawNoise (h.noise);
    const double metal = h.part != nullptr ? h.part[h.steps - 1] : hatMetal (h, t, anchored);
    h.stateB += (float) m.coefficient * (n - h.stateB);
    const double env = take (h.decays[0]);
    const float out = (float) (env * (metal + m.noise * (n - h.stateB) * 1.4) * 0.9);
    if (belowThreshold (h, env, 0.001))
        h.active = false;
    return out;
}

inline float tom (Hit& h) noexcept
{
    const auto& m = Hit::toms[h.voice];
    anchorDue (h);
    h.phase1 += m.frequency * (1.0 + m.pitchDepth * take (h.decays[1])) * h.phaseStep;
    const double amp = take (h.decays[0]);
    const double osc = m.triangle ? triangle (h.phase1) : fastSine (h.phase1);
    const float out = (float) (osc * amp * 0.9);
    if (belowThreshold (h, amp, 0.001))
        h.active = false;
    return out;
}

// The clap's envelope from its formula at time t: the tail plus every burst that has begun.
inline double clapEnvelope (const Hit& h, double t) noexcept
{
    const auto& c = Hit::claps[h.voice];
    double env = 0.6 * std::exp (-t / (c.tailTime * h.decay));
    for (int i = 0; i < c.bursts && i * c.spacing <= t; ++i)
        env += 0.9 * std::exp (-(t - i * c.spacing) / c.burstTime);
    return env;
}

// decays[0] is the tail; decays[1] holds the sum of the bursts begun so far, which all fall alike.
inline float clap (Hit& h) noexcept
{
    const auto& c = Hit::claps[h.voice];
    const double t = h.time;
    const bool anchored = anchorDue (h);
    if (anchored)
    {
        h.decays[1].value = 0.0;
        h.burstsStarted = 0;
    }
    for (; h.burstsStarted < c.bursts && h.burstsStarted * c.spacing <= t; ++h.burstsStarted)
        h.decays[1].value += 0.9 * std::exp (-(t - h.burstsStarted * c.spacing) / c.burstTime);
    if (anchored && h.decays[1].value < silentEnvelope)
        h.decays[1].value = 0.0;
    const float n = drawNoise (h.noise);
    const double env = 0.6 * take (h.decays[0]) + take (h.decays[1]);
    h.stateA += (float) c.coefficientA * (n - h.stateA);
    h.stateB += (float) c.coefficientB * (h.stateA - h.stateB);
    const float out = (float) (env * (h.stateA - h.stateB) * 2.4);
    if (t > 0.04 && env < 0.002 * endMargin && clapEnvelope (h, t) < 0.002)
        h.active = false;
    return out;
}

// Rim: decays[0] is h, decays[1] the click; angular[] the partials, read from the time.
inline float rimEnd (Hit& h, double env, double out) noexcept
{
    if (belowThreshold (h, env, 0.002))
        h.active = false;
    return (float) out;
}

// The tuned tone under its envelope of the rim's voices with a click of noise (rimshot, 909 rim,
// side stick). It hears no noise, so a recording of it (Hit::part) can stand in for it.
inline double rimTone (Hit& h, bool anchored, double env) noexcept
{
    switch (h.voice)
    {
        case 0: return (0.5 * timedSine (h, 0, anchored) + 0.5 * timedSine (h, 1, anchored)) * env;
        case 1: return (0.4 * timedSine (h, 0, anchored) + 0.6 * timedSine (h, 1, anchored)) * env;
        default: return timedSine (h, 0, anchored) * env * 0.6;
    }
}

// A rim voice with a click: its tone, recorded or worked out now, and the click of noise.
inline float rimWithClick (Hit& h, double click) noexcept
{
    const bool anchored = anchorDue (h);
    const double env = take (h.decays[0]);
    const double tone = h.part != nullptr ? h.part[h.steps - 1] : rimTone (h, anchored, env);
    return rimEnd (h, env, tone + drawNoise (h.noise) * take (h.decays[1]) * click);
}

inline float rimshot (Hit& h) noexcept { return rimWithClick (h, 0.3); }

inline float rim909 (Hit& h) noexcept { return rimWithClick (h, 0.5); }

inline float clave (Hit& h) noexcept
{
    const bool anchored = anchorDue (h);
    const double env = take (h.decays[0]);
    return rimEnd (h, env, timedSine (h, 0, anchored) * env * 0.9);
}

inline float cowbell (Hit& h) noexcept
{
    anchorDue (h);
    const double t = h.time, env = take (h.decays[0]);
    h.stateA += 0.12f * ((float) (sineSign (h.angular[0] * t) + sineSign (h.angular[1] * t)) - h.stateA);
    return rimEnd (h, env, env * h.stateA * 0.5);
}

inline float wood (Hit& h) noexcept
{
    const bool anchored = anchorDue (h);
    const double env = take (h.decays[0]);
    return rimEnd (h, env, (0.6 * timedSine (h, 0, anchored) + 0.4 * timedSine (h, 1, anchored)) * env * 0.9);
}

inline float sideStick (Hit& h) noexcept { return rimWithClick (h, 0.5); }

// Perc: decays[0] is env, decays[1] the pitch or modulation envelope, decays[2] the conga's click.
inline float percEnd (Hit& h, double env, double out) noexcept
{
    if (h.time > 0.03 && env < 0.001 * endMargin)
    {
        const double fade = h.voice == 2 ? std::min (h.time / 0.008, 1.0) : 1.0;
        if (fade * exactEnvelope (h, 0) < 0.001)
            h.active = false;
    }
    return (float) out;
}

inline float blip (Hit& h) noexcept
{
    const bool anchored = anchorDue (h);
    h.phase1 += 620.0 * h.phaseStep;
    h.phase2 += 874.2 * h.phaseStep;
    if (anchored)
        settle (h.rotors[0], h.phase2);
    const double env = take (h.decays[0]);
    return percEnd (h, env, fastSine (h.phase1 + 5.0 * take (h.decays[1]) * turn (h.rotors[0])) * env * 0.8);
}

// The conga's tone: its falling sine under its envelope. It hears no noise, so a recording of it
// (Hit::part) can stand in for it.
inline double congaTone (Hit& h, double env) noexcept
{
    h.phase1 += 310.0 * (1.0 + 0.35 * take (h.decays[1])) * h.phaseStep;
    return fastSine (h.phase1) * env * 0.9;
}

inline float conga (Hit& h) noexcept
{
    anchorDue (h);
    const float n = drawNoise (h.noise);
    const double env = take (h.decays[0]);
    const double tone = h.part != nullptr ? h.part[h.steps - 1] : congaTone (h, env);
    return percEnd (h, env, tone + take (h.decays[2]) * n * 0.15);
}

inline float shaker (Hit& h) noexcept
{
    anchorDue (h);
    const float n = drawNoise (h.noise);
    h.stateA += 0.35f * (n - h.stateA);
    h.stateB += 0.08f * (h.stateA - h.stateB);
    const double env = std::min (h.time / 0.008, 1.0) * take (h.decays[0]);
    return percEnd (h, env, env * (h.stateA - h.stateB) * 3.0);
}

inline float tambourine (Hit& h) noexcept
{
    anchorDue (h);
    const float n = drawNoise (h.noise);
    h.stateA += 0.5f * (n - h.stateA);
    const double env = take (h.decays[0]);
    return percEnd (h, env, env * ((n - h.stateA) * 0.8 + 0.09 * sineSign (h.angular[0] * h.time)));
}

inline float bongo (Hit& h) noexcept
{
    anchorDue (h);
    h.phase1 += 470.0 * (1.0 + 0.25 * take (h.decays[1])) * h.phaseStep;
    const double env = take (h.decays[0]);
    return percEnd (h, env, fastSine (h.phase1) * env * 0.9);
}

inline float zap (Hit& h) noexcept
{
    anchorDue (h);
    h.phase1 += 220.0 * (1.0 + 9.0 * take (h.decays[1])) * h.phaseStep;
    const double env = take (h.decays[0]);
    return percEnd (h, env, fastSine (h.phase1) * env * 0.8);
}


// Kick, snare, hat, tom and clap take their voice from their tables; rim and perc have one
// function per voice.
inline int modelIndex (const Hit& h) noexcept
{
    switch (h.track)
    {
        case 0: return 0;
        case 1: return 1;
        case 2:
        case 3: return 2;
        case 4: return 3;
        case 5: return 4;
        case 6: return 5 + h.voice;
        default: return 11 + h.voice;
    }
}

using Model = float (*) (Hit&) noexcept;

inline constexpr Model models[] = { kick, snare, hat, tom, clap,
                                    rimshot, rim909, clave, cowbell, wood, sideStick,
                                    blip, conga, shaker, tambourine, bongo, zap };

// Sets up the running forms of a hit's model at its start.
void prepare (Hit& h) noexcept;

// The first sample from which the hit's output no longer depends on its noise: 0 for a model
// without noise, -1 for one that hears noise to its end.
int noiseFreeFrom (const Hit& h) noexcept;

// A sample by which the hit has surely ended: its end envelope (decays[0]) is then under the end
// test's level. (Not for the clap, whose bursts may hold its end back.)
int lastPossibleStep (const Hit& h) noexcept;
} // namespace greel::drum
