/*
 * Builds test drum sounds sample by sample into a float buffer. Each instrument adds a decaying
 * envelope times a sine, swept sine or filtered noise at a given offset through addAt, which drops
 * whatever would fall past the buffer's end. Noise comes from a linear congruential generator
 * seeded per hit, and Biquad shapes it, so a given seed always reproduces the same sound. drumLoop
 * places the instruments on an eighth-note grid and can report where each hit starts and which
 * drum it is.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Synthetic drum sounds for the analysis tests and benchmarks: every sound is built in code,
// noise from a seeded generator, so runs are repeatable.
namespace greel::synth
{
constexpr double twoPi = 6.283185307179586;

// The caller must set state; the same seed always yields the same sequence.
struct Noise
{
    uint32_t state;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of state, divided by 2^23, give 0 to just under 2, then are shifted to
        // [-1, 1): a shifted value of 0 gives -1 and 8388608 gives 0.
        return (float) (state >> 8) / 8388608.0f - 1.0f;
    }
};

// RBJ biquad, enough for shaping noise.
struct Biquad
{
    // The b and a coefficients are already divided by a0. x1, x2 and y1, y2 hold the last two
    // inputs and outputs, so a filter carries state and each sound makes its own.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // bandPass takes precedence over highPass, and with neither set the filter is low-pass. q sets
    // alpha, so a smaller q gives a wider band.
    static Biquad make (double rate, double freq, double q, bool highPass, bool bandPass)
    {
        const double w = twoPi * freq / rate, alpha = std::sin (w) / (2.0 * q), cw = std::cos (w);
        const double a0 = 1.0 + alpha;
        Biquad f;
        if (bandPass)
        {
            f.b0 = alpha / a0;
            f.b1 = 0.0;
            f.b2 = -alpha / a0;
        }
        else if (highPass)
        {
            f.b0 = (1.0 + cw) / 2.0 / a0;
            f.b1 = -(1.0 + cw) / a0;
            f.b2 = f.b0;
        }
        else
        {
            f.b0 = (1.0 - cw) / 2.0 / a0;
            f.b1 = (1.0 - cw) / a0;
            f.b2 = f.b0;
        }
        f.a1 = -2.0 * cw / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }

    // Direct form I: the output mixes the new input and the two previous inputs, minus the two
    // previous outputs, then the history shifts by one sample.
    float process (float x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return (float) y;
    }
};

inline void addAt (std::vector<float>& out, size_t at, size_t i, float v)
{
    // Samples past the end are dropped, so a hit placed near the end is cut short instead of
    // growing the buffer.
    if (at + i < out.size())
        out[at + i] += v;
}

// Sine falling from 110 Hz to 45 Hz, 70 ms decay.
inline void kick (std::vector<float>& out, size_t at, double rate, float level = 0.9f)
{
    double phase = 0.0;
    for (size_t i = 0; i < (size_t) (0.3 * rate); ++i)
    {
        const double t = (double) i / rate;
        // Frequency is integrated into phase so the sweep stays continuous: 45 + 65 gives 110 Hz
        // at t = 0, and it nears 45 Hz after a few 40 ms time constants.
        phase += twoPi * (45.0 + 65.0 * std::exp (-t / 0.04)) / rate;
        addAt (out, at, i, level * (float) (std::exp (-t / 0.07) * std::sin (phase)));
    }
}

// Band-limited noise around 2.5 kHz over a 190 Hz body, 80 ms decay.
inline void snare (std::vector<float>& out, size_t at, double rate, uint32_t seed, float level = 0.8f)
{
    Noise noise { seed };
    auto band = Biquad::make (rate, 2500.0, 0.5, false, true);
    for (size_t i = 0; i < (size_t) (0.35 * rate); ++i)
    {
        const double t = (double) i / rate;
        const double body = 0.5 * std::exp (-t / 0.06) * std::sin (twoPi * 190.0 * t);
        const double rattle = 2.0 * std::exp (-t / 0.08) * band.process (noise.next());
        addAt (out, at, i, level * (float) (body + rattle));
    }
}

// High-passed noise, 15 ms decay.
inline void hat (std::vector<float>& out, size_t at, double rate, uint32_t seed, float level = 0.6f)
{
    Noise noise { seed };
    auto high = Biquad::make (rate, 7000.0, 0.7, true, false);
    for (size_t i = 0; i < (size_t) (0.08 * rate); ++i)
    {
        const double t = (double) i / rate;
        addAt (out, at, i, level * (float) std::exp (-t / 0.015) * high.process (noise.next()));
    }
}

// Four 10 ms bursts of band-passed noise, then a quieter tail.
inline void clap (std::vector<float>& out, size_t at, double rate, uint32_t seed, float level = 0.8f)
{
    Noise noise { seed };
    auto band = Biquad::make (rate, 1800.0, 1.2, false, true);
    const size_t burst = (size_t) (0.01 * rate);
    for (size_t i = 0; i < (size_t) (0.2 * rate); ++i)
    {
        const double t = (double) i / rate;
        // During the first four 10 ms bursts the envelope restarts at each burst boundary through
        // i % burst and falls with a 2.5 ms time constant. From 40 ms on, a single tail starting
        // at 0.4 decays over 40 ms.
        const double env = i < 4 * burst ? std::exp (-(double) (i % burst) / rate / 0.0025)
                                         : 0.4 * std::exp (-(t - 0.04) / 0.04);
        addAt (out, at, i, level * 3.0f * (float) env * band.process (noise.next()));
    }
}

// The clap's burst pattern on a 2 kHz tone instead of noise: four bursts, each fading within 10 ms.
inline void toneClap (std::vector<float>& out, size_t at, double rate, float level = 0.8f)
{
    const size_t burst = (size_t) (0.01 * rate);
    for (size_t i = 0; i < 4 * burst; ++i)
    {
        // Only the envelope restarts per burst; the sine uses the running i, so its phase
        // continues across the bursts.
        const double t = (double) (i % burst) / rate;
        addAt (out, at, i, level * (float) (std::exp (-t / 0.0025) * std::sin (twoPi * 2000.0 * (double) i / rate)));
    }
}

// 160 Hz sine with a 100 ms decay.
inline void tom (std::vector<float>& out, size_t at, double rate, float level = 0.8f)
{
    for (size_t i = 0; i < (size_t) (0.4 * rate); ++i)
    {
        const double t = (double) i / rate;
        addAt (out, at, i, level * (float) (std::exp (-t / 0.1) * std::sin (twoPi * 160.0 * t)));
    }
}

inline void tone (std::vector<float>& out, size_t at, size_t length, double rate, double freq, float level = 0.5f)
{
    for (size_t i = 0; i < length; ++i)
        addAt (out, at, i, level * (float) std::sin (twoPi * freq * (double) i / rate));
}

// A 1 ms decaying click.
inline void click (std::vector<float>& out, size_t at, double rate, float level = 0.8f)
{
    for (size_t i = 0; i < (size_t) (0.003 * rate); ++i)
        addAt (out, at, i, level * (float) (std::exp (-(double) i / rate / 0.001) * (i % 2 == 0 ? 1.0 : -1.0)));
}

enum class Drum
{
    kick,
    snare,
    hat,
    clap,
    tom
};

struct Onset
{
    size_t at;
    Drum drum;
};

// A loop at 120 bpm, one hit per eighth note from 0.1 s on, repeating the bar to fill `seconds`.
inline std::vector<float> drumLoop (double rate, double seconds, std::vector<Onset>* onsets = nullptr)
{
    const Drum bar[8] = { Drum::kick, Drum::hat, Drum::snare, Drum::hat, Drum::kick, Drum::clap, Drum::hat, Drum::tom };
    std::vector<float> out ((size_t) (seconds * rate), 0.0f);
    const size_t lead = (size_t) (0.1 * rate);
    // A quarter second per step is one eighth note at 120 bpm.
    const size_t step = (size_t) (0.25 * rate);
    uint32_t seed = 1;
    // A hit is placed only if its whole step fits. At 44100 Hz over 4 s, 4410 + 15 × 11025 =
    // 169785 fits in 176400, but a sixteenth step would reach 180810, so the loop has 15 hits.
    for (size_t s = 0; lead + (s + 1) * step <= out.size(); ++s)
    {
        const size_t at = lead + s * step;
        const Drum d = bar[s % 8];
        switch (d)
        {
            case Drum::kick: kick (out, at, rate); break;
            // The seed rises only for the noise drums, so each noise hit in a loop has its own
            // sequence and the loop is identical on every run.
            case Drum::snare: snare (out, at, rate, seed++); break;
            case Drum::hat: hat (out, at, rate, seed++); break;
            case Drum::clap: clap (out, at, rate, seed++); break;
            case Drum::tom: tom (out, at, rate); break;
        }
        if (onsets != nullptr)
            onsets->push_back ({ at, d });
    }
    return out;
}
} // namespace greel::synth
