#include "engine/Hit.h"

#include <algorithm>
#include <cmath>

namespace greel
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

double envelope (double t, double tau) noexcept { return std::exp (-t / tau); }
double sign (double x) noexcept { return x > 0.0 ? 1.0 : -1.0; }

double triangle (double phase) noexcept
{
    const double cycles = phase / twoPi;
    return 4.0 * std::abs (cycles - std::floor (cycles + 0.5)) - 1.0;
}

// A sine whose phase follows the time since the start rather than an accumulator.
double timedSine (const Hit& h, double frequency) noexcept
{
    return std::sin (twoPi * frequency * h.ratio * h.time);
}

// xorshift32; one draw per sample for the models that use noise.
float drawNoise (uint32_t& x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return (float) (x & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
}

void advance (const Hit& h, double& phase, double frequency) noexcept
{
    phase += twoPi * frequency * h.ratio / h.sampleRate;
}

float kick (Hit& h) noexcept
{
    const auto& k = Hit::kicks[h.voice];
    const double t = h.time;
    const float n = drawNoise (h.noise);
    advance (h, h.phase1, k.frequency * (1.0 + k.pitchDepth * envelope (t, k.pitchTime)));
    const double amp = envelope (t, k.decayTime * h.decay);
    const double body = (k.triangle ? triangle (h.phase1) : std::sin (h.phase1)) * amp;
    const float driven = (float) ((k.click * envelope (t, 0.0015) * n + body) * k.drive * 1.6);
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
    const double pitch = 1.0 + s.pitchDepth * envelope (t, 0.02);
    advance (h, h.phase1, s.frequency1 * pitch);
    advance (h, h.phase2, s.frequency2 * pitch);
    const double body = std::sin (h.phase1) * envelope (t, s.decay1 * h.decay) * 0.5
                      + std::sin (h.phase2) * envelope (t, s.decay2 * h.decay) * 0.3;
    h.stateA += (float) s.noiseCoefficient * (n - h.stateA);
    const double noiseEnv = envelope (t, h.decay * s.noiseDecay);
    const float out = (float) (s.noiseLevel * noiseEnv * (n - h.stateA) + body);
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
    h.stateA += coefficient * ((float) metal - h.stateA);
    h.stateB += coefficient * (n - h.stateB);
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
    for (int i = 0; i < c.bursts && i * c.spacing <= t; ++i)
        env += 0.9 * envelope (t - i * c.spacing, c.burstTime);
    h.stateA += (float) c.coefficientA * (n - h.stateA);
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
    if (t > 0.03 && env < 0.001)
        h.active = false;
    return (float) out;
}

// Catmull-Rom through four neighbours; the one before the first sample repeats it.
float interpolate (const float* source, int64_t i, float f) noexcept
{
    const float y0 = source[std::max<int64_t> (i, 1) - 1];
    const float y1 = source[i];
    const float y2 = source[i + 1];
    const float y3 = source[i + 2];
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * f + c2) * f + c1) * f + y1;
}
} // namespace

void Hit::start (int trackIn, float velocityIn, const TrackSettings& settings, double sampleRateIn,
                 const Kit* kitIn, int sliceIn, unsigned seed) noexcept
{
    track = trackIn;
    velocity = velocityIn;
    sampleRate = sampleRateIn;
    voice = std::clamp (settings.voice, 0, 5);
    ratio = std::pow (2.0, settings.tune / 12.0);
    decay = std::max ((double) settings.decay, 0.2);
    time = phase1 = phase2 = 0.0;
    smoothLeft = smoothRight = stateA = stateB = 0.0f;
    noise = (uint32_t) seed * 0x9E3779B1u + 12345u;
    slice = nullptr;
    kit = nullptr;
    sampled = false;
    stereo = false;
    sampleDecay = 0.0;

    if (kitIn != nullptr && sliceIn >= 0 && (size_t) sliceIn < kitIn->slices.size())
    {
        kit = kitIn;
        slice = &kitIn->slices[(size_t) sliceIn];
        sampled = true;
        position = slice->start;
        increment = ratio * kit->rate / sampleRate;
        sliceSeconds = slice->length / kit->rate;
        stereo = ! kit->left.empty();
        // Balance law: the centre keeps full level on both sides.
        const float p = std::clamp (settings.pan, -1.0f, 1.0f);
        const float side = settings.level * std::cos ((float) (pi / 2) * p);
        gainLeft = p > 0.0f ? side : settings.level;
        gainRight = p < 0.0f ? side : settings.level;
        toneOpen = settings.tone >= 0.8f;
        cutoff = (float) (500.0 * std::pow (2.0, 5.0 * std::clamp (settings.tone / 0.8, 0.0, 1.0)));
        sampleDecay = settings.decay < 0.999f ? settings.decay : 0.0;
    }
    else
    {
        // Equal-power law for the synthesised models.
        const float theta = (settings.pan * 0.5f + 0.5f) * (float) (pi / 2);
        gainLeft = std::cos (theta) * settings.level * 0.708f;
        gainRight = std::sin (theta) * settings.level * 0.708f;
        toneOpen = false;
        cutoff = (float) (500.0 * std::pow (2.0, 5.0 * std::clamp ((double) settings.tone, 0.0, 1.0)));
    }
    toneCoefficient = (float) (1.0 - std::exp (-twoPi * cutoff / sampleRate));
    active = true;
}

float Hit::nextDrum() noexcept
{
    switch (track)
    {
        case 0: return kick (*this);
        case 1: return snare (*this);
        case 2:
        case 3: return hat (*this);
        case 4: return tom (*this);
        case 5: return clap (*this);
        case 6: return rim (*this);
        default: return perc (*this);
    }
}

void Hit::nextSample (float& left, float& right) noexcept
{
    const float* sourceLeft = stereo ? kit->left.data() : kit->mono.data();
    const float* sourceRight = stereo ? kit->right.data() : kit->mono.data();
    const int64_t end = std::min ((int64_t) slice->start + slice->length, (int64_t) kit->mono.size());
    const auto i = (int64_t) position;
    if (i + 2 >= end)
    {
        active = false;
        left = right = 0.0f;
        return;
    }

    if (increment == 1.0)
    {
        left = sourceLeft[i];
        right = sourceRight[i];
    }
    else
    {
        const auto f = (float) (position - (double) i);
        left = interpolate (sourceLeft, i, f);
        right = interpolate (sourceRight, i, f);
    }
    position += increment;

    // 0.5 ms fade-in, 12 ms fade-out before the slice end, and the optional decay shape.
    double g = std::min (time / 0.0005, 1.0) * std::min (((double) (end - i) / kit->rate) / 0.012, 1.0);
    if (sampleDecay > 0.0)
    {
        const double d = sampleDecay;
        g *= std::exp (-time / std::max (sliceSeconds * 0.6 * d * d / (1.05 - d), 0.015));
    }
    left *= (float) g;
    right *= (float) g;
}
} // namespace greel
