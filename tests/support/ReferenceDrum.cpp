/*
 * Renders a drum hit one sample per nextDrum call, choosing a model by the hit's track. Each model
 * reads the hit's time, voice and decay scale, and keeps its running state (phases, one-pole
 * filter states, noise seed) inside the hit. Each model clears the hit's active flag once its
 * deciding envelope falls below a threshold. None of them advances the hit's time, so the caller
 * must do that between calls or the envelopes never move.
 */
#include "tests/support/ReferenceDrum.h"

#include <algorithm>
#include <cmath>

namespace greel::reference
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

// Falls to 1/e (about 0.368) at t = tau; the kick's cut-off of 0.0008 is reached at t = tau x ln
// 1250, about 7.13 tau.
double envelope (double t, double tau) noexcept { return std::exp (-t / tau); }
double sign (double x) noexcept { return x > 0.0 ? 1.0 : -1.0; }

double triangle (double phase) noexcept
{
    const double cycles = phase / twoPi;
    // The distance from the cycle count to its nearest whole number (0 to 0.5) is stretched to
    // -1..1: phase 0 gives -1 and phase pi gives +1, so the wave starts at its trough.
    return 4.0 * std::abs (cycles - std::floor (cycles + 0.5)) - 1.0;
}

// A sine whose phase follows the time since the start rather than an accumulator.
double timedSine (const Hit& h, double frequency) noexcept
{
    // Suits fixed pitches only: the phase is worked from the hit's time, so it cannot follow a
    // gliding frequency the way advance does.
    return std::sin (twoPi * frequency * h.ratio * h.time);
}

// xorshift32; one draw per sample for the models that use noise.
float drawNoise (uint32_t& x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The low 24 bits times 2^-23 lie between 0 and just under 2, so the result is in [-1, 1).
    return (float) (x & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
}

void advance (const Hit& h, double& phase, double frequency) noexcept
{
    // Steps the phase by one sample at the current frequency, so a frequency that changes every
    // sample (a pitch glide) is integrated.
    phase += twoPi * frequency * h.ratio / h.sampleRate;
}

float kick (Hit& h) noexcept
{
    const auto& k = Hit::kicks[h.voice];
    const double t = h.time;
    const float n = drawNoise (h.noise);
    // The pitch starts at frequency x (1 + pitchDepth) and glides down to frequency with time
    // constant pitchTime; the phase is stepped before it is read, so the first sample is already
    // one step in.
    advance (h, h.phase1, k.frequency * (1.0 + k.pitchDepth * envelope (t, k.pitchTime)));
    const double amp = envelope (t, k.decayTime * h.decay);
    const double body = (k.triangle ? triangle (h.phase1) : std::sin (h.phase1)) * amp;
    const float driven = (float) ((k.click * envelope (t, 0.0015) * n + body) * k.drive * 1.6);
    // Dividing by tanh of the full drive makes a body of 1 with no click come out at exactly 0.8,
    // whatever the drive.
    const float out = std::tanh (driven) / std::tanh ((float) (k.drive * 1.6)) * 0.8f;
    if (amp < 0.0008)
        h.active = false;
    return out;
}

float snare (Hit& h) noexcept
{
    const auto& s = Hit::snares[h.voice];
    const double t = h.time;
    const float n = drawNoise (h.noise);
    // Both tones share one glide with a 0.02 s time constant, so their frequency ratio stays
    // fixed.
    const double pitch = 1.0 + s.pitchDepth * envelope (t, 0.02);
    advance (h, h.phase1, s.frequency1 * pitch);
    advance (h, h.phase2, s.frequency2 * pitch);
    const double body = std::sin (h.phase1) * envelope (t, s.decay1 * h.decay) * 0.5
                      + std::sin (h.phase2) * envelope (t, s.decay2 * h.decay) * 0.3;
    // One-pole low-pass of the noise; n minus it, below, is the high-passed noise.
    h.stateA += (float) s.noiseCoefficient * (n - h.stateA);
    const double noiseEnv = envelope (t, h.decay * s.noiseDecay);
    const float out = (float) (s.noiseLevel * noiseEnv * (n - h.stateA) + body);
    // Only the noise envelope ends the hit, however long the tones' envelopes still run.
    if (noiseEnv < 0.0008)
        h.active = false;
    return out;
}

float hat (Hit& h) noexcept
{
    static constexpr double partials[6] = { 263.0, 400.0, 421.0, 474.0, 587.0, 845.0 };
    const auto& m = Hit::hats[h.voice];
    const double t = h.time;
    const float n = drawNoise (h.noise);
    double square = 0.0;
    for (auto f : partials)
        square += sign (timedSine (h, f * m.ratio));
    const double metal = m.metal * 0.14 * square;
    const auto coefficient = (float) m.coefficient;
    // stateA and stateB low-pass the metal and the noise; subtracting them keeps the high part of
    // each.
    h.stateA += coefficient * ((float) metal - h.stateA);
    h.stateB += coefficient * (n - h.stateB);
    // Track 2 takes the closed time and track 3, the only other track sent here, the open time.
    const double env = envelope (t, (h.track == 2 ? m.closedTime : m.openTime) * h.decay);
    const float out = (float) (env * ((metal - h.stateA) * 0.6 + m.noise * (n - h.stateB) * 1.4) * 0.9);
    if (env < 0.001)
        h.active = false;
    return out;
}

float tom (Hit& h) noexcept
{
    const auto& m = Hit::toms[h.voice];
    const double t = h.time;
    // The tom draws no noise, so its seed is left as it was; the pitch glides down as in the kick.
    advance (h, h.phase1, m.frequency * (1.0 + m.pitchDepth * envelope (t, m.pitchTime)));
    const double amp = envelope (t, m.decayTime * h.decay);
    const double osc = m.triangle ? triangle (h.phase1) : std::sin (h.phase1);
    const float out = (float) (osc * amp * 0.9);
    if (amp < 0.001)
        h.active = false;
    return out;
}

float clap (Hit& h) noexcept
{
    const auto& c = Hit::claps[h.voice];
    const double t = h.time;
    const float n = drawNoise (h.noise);
    double env = 0.6 * envelope (t, c.tailTime * h.decay);
    // Burst i starts at i x spacing and joins the sum only once t reaches it: with a spacing of
    // 0.01 s, at t = 0.015 s bursts 0 and 1 count.
    for (int i = 0; i < c.bursts && i * c.spacing <= t; ++i)
        env += 0.9 * envelope (t - i * c.spacing, c.burstTime);
    h.stateA += (float) c.coefficientA * (n - h.stateA);
    // Two cascaded one-pole low-passes; their difference passes a band of the noise.
    h.stateB += (float) c.coefficientB * (h.stateA - h.stateB);
    const float out = (float) (env * (h.stateA - h.stateB) * 2.4);
    if (t > 0.04 && env < 0.002)
        h.active = false;
    return out;
}

float rim (Hit& h) noexcept
{
    const double t = h.time;
    const double d = h.decay;
    double env = 0.0, out = 0.0;
    // Each voice is a fixed recipe; any voice other than 0 to 4 gets the side stick.
    switch (h.voice)
    {
        case 0: // "RIMSHOT"
            env = envelope (t, 0.012 * d);
            out = (0.5 * timedSine (h, 1700.0) + 0.5 * timedSine (h, 480.0)) * env
                + drawNoise (h.noise) * envelope (t, 0.001) * 0.3;
            break;
        case 1: // "909 RIM"
            env = envelope (t, 0.016 * d);
            out = (0.4 * timedSine (h, 1900.0) + 0.6 * timedSine (h, 700.0)) * env
                + drawNoise (h.noise) * envelope (t, 0.002) * 0.5;
            break;
        case 2: // "CLAVE"
            env = envelope (t, 0.03 * d);
            out = timedSine (h, 2450.0) * env * 0.9;
            break;
        case 3: // "COWBELL"
            env = envelope (t, 0.13 * d);
            h.stateA += 0.12f * ((float) (sign (timedSine (h, 540.0)) + sign (timedSine (h, 800.0))) - h.stateA);
            out = env * h.stateA * 0.5;
            break;
        case 4: // "WOOD"
            env = envelope (t, 0.03 * d);
            out = (0.6 * timedSine (h, 900.0) + 0.4 * timedSine (h, 1330.0)) * env * 0.9;
            break;
        default: // "SIDE STICK"
            env = envelope (t, 0.02 * d);
            out = timedSine (h, 600.0) * env * 0.6 + drawNoise (h.noise) * envelope (t, 0.004) * 0.5;
            break;
    }
    if (env < 0.002)
        h.active = false;
    return (float) out;
}

float perc (Hit& h) noexcept
{
    const double t = h.time;
    const double d = h.decay;
    double env = 0.0, out = 0.0;
    switch (h.voice)
    {
        case 0: // "BLIP"
            advance (h, h.phase1, 620.0);
            advance (h, h.phase2, 874.2);
            env = envelope (t, 0.14 * d);
            // Phase modulation: the second oscillator bends the first by up to 5 radians, a depth
            // that fades with a 0.06 s time constant.
            out = std::sin (h.phase1 + 5.0 * envelope (t, 0.06) * std::sin (h.phase2)) * env * 0.8;
            break;
        case 1: // "CONGA"
        {
            const float n = drawNoise (h.noise);
            advance (h, h.phase1, 310.0 * (1.0 + 0.35 * envelope (t, 0.03)));
            env = envelope (t, 0.15 * d);
            out = std::sin (h.phase1) * env * 0.9 + envelope (t, 0.003) * n * 0.15;
            break;
        }
        case 2: // "SHAKER"
        {
            const float n = drawNoise (h.noise);
            h.stateA += 0.35f * (n - h.stateA);
            h.stateB += 0.08f * (h.stateA - h.stateB);
            // A linear rise over the first 8 ms, so env starts at 0.
            env = std::min (t / 0.008, 1.0) * envelope (t, 0.055 * d);
            out = env * (h.stateA - h.stateB) * 3.0;
            break;
        }
        case 3: // "TAMBOURINE"
        {
            const float n = drawNoise (h.noise);
            h.stateA += 0.5f * (n - h.stateA);
            env = envelope (t, 0.18 * d);
            out = env * ((n - h.stateA) * 0.8 + (timedSine (h, 5200.0) > 0.0 ? 0.09 : -0.09));
            break;
        }
        case 4: // "BONGO"
            advance (h, h.phase1, 470.0 * (1.0 + 0.25 * envelope (t, 0.02)));
            env = envelope (t, 0.09 * d);
            out = std::sin (h.phase1) * env * 0.9;
            break;
        default: // "ZAP"
            advance (h, h.phase1, 220.0 * (1.0 + 9.0 * envelope (t, 0.035)));
            env = envelope (t, 0.16 * d);
            out = std::sin (h.phase1) * env * 0.8;
            break;
    }
    // The t > 0.03 guard keeps the shaker, whose envelope starts at 0, from ending on its first
    // samples.
    if (t > 0.03 && env < 0.001)
        h.active = false;
    return (float) out;
}

} // namespace

float nextDrum (Hit& h) noexcept
{
    // Tracks 2 and 3 share the hat model, and any track other than 0 to 6 gets perc.
    switch (h.track)
    {
        case 0: return kick (h);
        case 1: return snare (h);
        case 2:
        case 3: return hat (h);
        case 4: return tom (h);
        case 5: return clap (h);
        case 6: return rim (h);
        default: return perc (h);
    }
}
} // namespace greel::reference
