/*
 * Starts one drum hit and produces its samples. Start resets the hit's running state, then takes
 * one of two paths: a valid kit slice makes it a sampled hit with balance-law gains and a lowpass
 * reaching fully open at tone 0.8, while anything else goes to a synthesised model with
 * equal-power gains that drum::prepare sets up. NextDrum hands the hit to the model function that
 * drum::modelIndex picks. NextSample dereferences kit and slice, so it is only for sampled hits,
 * and start must come first.
 */
#include "engine/Hit.h"
#include "engine/DrumModels.h"

#include <algorithm>
#include <cmath>

namespace greel
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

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
    // Tune is in semitones: 12 gives ratio 2, an octave up, and -12 gives 0.5.
    ratio = std::pow (2.0, settings.tune / 12.0);
    decay = std::max ((double) settings.decay, 0.2);
    time = phase1 = phase2 = 0.0;
    smoothLeft = smoothRight = stateA = stateB = 0.0f;
    // Each seed gives its own starting noise state; the added constant keeps seed 0 from starting
    // at zero.
    noise = (uint32_t) seed * 0x9E3779B1u + 12345u;
    slice = nullptr;
    kit = nullptr;
    table = -1;
    part = nullptr;
    sampled = false;
    stereo = false;
    sampleDecay = 0.0;

    if (kitIn != nullptr && sliceIn >= 0 && (size_t) sliceIn < kitIn->slices.size())
    {
        kit = kitIn;
        slice = &kitIn->slices[(size_t) sliceIn];
        sampled = true;
        position = slice->start;
        // For example, ratio 1, a 48 kHz kit and a 44.1 kHz engine step about 1.088 source samples
        // per output sample.
        increment = ratio * kit->rate / sampleRate;
        sliceSeconds = slice->length / kit->rate;
        stereo = ! kit->left.empty();
        // Balance law: the centre keeps full level on both sides.
        const float p = std::clamp (settings.pan, -1.0f, 1.0f);
        // At pan 0.5, side is cos(pi/4) x level, about 0.707 x level; left takes that and right
        // keeps full level.
        const float side = settings.level * std::cos ((float) (pi / 2) * p);
        gainLeft = p > 0.0f ? side : settings.level;
        gainRight = p < 0.0f ? side : settings.level;
        toneOpen = settings.tone >= 0.8f;
        // Tone 0.4 clamps to 0.5 and gives 500 x 2^2.5, about 2828 Hz; tone 0.8 or more gives 16
        // kHz.
        cutoff = (float) (500.0 * std::pow (2.0, 5.0 * std::clamp (settings.tone / 0.8, 0.0, 1.0)));
        // A decay of 0.999 or more turns the decay shape off.
        sampleDecay = settings.decay < 0.999f ? settings.decay : 0.0;
    }
    else
    {
        // Equal-power law for the synthesised models.
        const float theta = (settings.pan * 0.5f + 0.5f) * (float) (pi / 2);
        // At pan 0, theta is pi/4, so each side gets about 0.707 x 0.708, roughly half the level.
        gainLeft = std::cos (theta) * settings.level * 0.708f;
        gainRight = std::sin (theta) * settings.level * 0.708f;
        toneOpen = false;
        cutoff = (float) (500.0 * std::pow (2.0, 5.0 * std::clamp ((double) settings.tone, 0.0, 1.0)));
    }
    // The one-pole lowpass coefficient is 1 - e^(-2 pi fc / fs).
    toneCoefficient = (float) (1.0 - std::exp (-twoPi * cutoff / sampleRate));
    if (! sampled)
        drum::prepare (*this);
    active = true;
}

float Hit::nextDrum() noexcept
{
    return drum::models[drum::modelIndex (*this)] (*this);
}

void Hit::nextSample (float& left, float& right) noexcept
{
    const float* sourceLeft = stereo ? kit->left.data() : kit->mono.data();
    const float* sourceRight = stereo ? kit->right.data() : kit->mono.data();
    const int64_t end = std::min ((int64_t) slice->start + slice->length, (int64_t) kit->mono.size());
    const auto i = (int64_t) position;
    // Interpolation reads i + 1 and i + 2, so the hit ends once those would reach the slice end.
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
        // At d = 0.5, tau is sliceSeconds x 0.6 x 0.25 / 0.55, about 0.27 x sliceSeconds, never
        // below 15 ms.
        g *= std::exp (-time / std::max (sliceSeconds * 0.6 * d * d / (1.05 - d), 0.015));
    }
    left *= (float) g;
    right *= (float) g;
}
} // namespace greel
