#include "tests/usersound/DrumSynth.h"
#include "tests/usersound/KitTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace greel
{
namespace
{
constexpr double rate = 44100.0;

// Measures one slice placed at 176 (pre-rolled to 0) over the whole of `x`.
Slice measureWhole (const std::vector<float>& x, int at = 176)
{
    auto kit = workingKit (x, rate);
    kit.slices.push_back (sliceAt (at));
    KitTestAccess::measureSlices (kit);
    return kit.slices[0];
}

std::vector<float> sine (double freq, double seconds)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    synth::tone (x, 0, x.size(), rate, freq, 0.8f);
    return x;
}

std::vector<float> noise (double seconds, uint32_t seed)
{
    synth::Noise gen { seed };
    std::vector<float> x ((size_t) (seconds * rate));
    for (auto& v : x)
        v = 0.8f * gen.next();
    return x;
}

TEST (KitMeasure, SinePitchAndBands)
{
    struct Case
    {
        double freq;
        int band;
    };
    for (const auto& c : { Case { 100.0, 0 }, Case { 150.0, 1 }, Case { 220.0, 1 }, Case { 3000.0, 3 } })
    {
        const auto s = measureWhole (sine (c.freq, 0.3));
        EXPECT_GT (s.bands[c.band], 0.9f) << c.freq;
        EXPECT_NEAR (s.centroid, c.freq, 0.15 * c.freq) << c.freq;
        EXPECT_LT (s.flatness, 0.05f) << c.freq;
        if (c.freq < 700.0) // the autocorrelation looks at the body below 700 Hz
        {
            EXPECT_GT (s.periodicity, 0.4f) << c.freq;
            EXPECT_NEAR (s.pitch, c.freq, 0.02 * c.freq) << c.freq;
        }
    }
}

// 90 ms is enough for the autocorrelation (it needs more than 30 ms after the 12 ms offset).
TEST (KitMeasure, ShortSineStillHasPitch)
{
    auto x = sine (100.0, 0.09);
    x.resize ((size_t) (0.3 * rate), 0.0f);
    const auto s = measureWhole (x);
    EXPECT_GT (s.periodicity, 0.4f);
    EXPECT_NEAR (s.pitch, 100.0, 2.0);
}

TEST (KitMeasure, NoiseIsFlatterThanATone)
{
    const auto tone = measureWhole (sine (440.0, 0.3));
    for (uint32_t seed : { 1u, 2u, 3u })
    {
        const auto hiss = measureWhole (noise (0.3, seed));
        EXPECT_GT (hiss.flatness, 10.0f * tone.flatness);
        EXPECT_GT (hiss.flatness, 0.3f);
        EXPECT_LT (hiss.periodicity, tone.periodicity);
        EXPECT_GT (hiss.bands[4], 0.5f); // white noise puts most power above 5 kHz
    }
}

TEST (KitMeasure, BurstsCountOnlyForBrightSlices)
{
    // 100 Hz gated 10 ms on, 10 ms off: bursty, but mostly below 500 Hz, so one burst.
    auto gated = sine (100.0, 0.3);
    for (size_t i = 0; i < gated.size(); ++i)
        if ((i / 441) % 2 == 1)
            gated[i] = 0.0f;
    EXPECT_EQ (measureWhole (gated).bursts, 1);

    // Four fading 2 kHz bursts: each falls below 0.72 of its peak within two 1 ms blocks and the
    // next one jumps far above 1.3 x the trough, so each counts once.
    std::vector<float> toneClap ((size_t) (0.3 * rate), 0.0f);
    synth::toneClap (toneClap, 176, rate);
    EXPECT_EQ (measureWhole (toneClap).bursts, 4);

    // With noise the bursts are ragged; the count stays in the clap's range.
    for (uint32_t seed : { 5u, 6u, 7u })
    {
        std::vector<float> clap ((size_t) (0.3 * rate), 0.0f);
        synth::clap (clap, 176, rate, seed);
        const int bursts = measureWhole (clap).bursts;
        EXPECT_GE (bursts, 3) << seed;
        EXPECT_LE (bursts, 6) << seed;
    }

    std::vector<float> hat ((size_t) (0.3 * rate), 0.0f);
    synth::hat (hat, 176, rate, 5);
    EXPECT_EQ (measureWhole (hat).bursts, 1);
}

// A 0.5 block of 100 ms starting 176 samples into the slice: 1.5 ms envelope blocks of 66 samples;
// block 3 is the first wholly inside the burst (the peak), block 69 the last one touching it.
TEST (KitMeasure, EnvelopeOfABlock)
{
    std::vector<float> x (20000, 0.0f);
    std::fill (x.begin() + 1176, x.begin() + 1176 + 4410, 0.5f);
    const auto s = measureWhole (x, 1176);

    EXPECT_EQ (s.start, 1000);
    EXPECT_EQ (s.length, 2205 + 14 * 220); // the fourth quiet 5 ms block after the burst
    EXPECT_FLOAT_EQ (s.peak, 0.5f);
    EXPECT_FLOAT_EQ (s.gain, 1.8f);
    EXPECT_FLOAT_EQ (s.attack, (float) (3 * 66 / rate));
    EXPECT_FLOAT_EQ (s.decay, (float) (66 * (69 - 3 + 1) / rate));
}

TEST (KitMeasure, SilentSliceKeepsFiniteMeasures)
{
    const auto s = measureWhole (std::vector<float> (20000, 0.0f));
    EXPECT_EQ (s.peak, 0.0f);
    EXPECT_EQ (s.gain, 1.0f);
    EXPECT_EQ (s.centroid, 0.0f);
    EXPECT_EQ (s.attack, 0.0f);
    EXPECT_EQ (s.bursts, 1);
    EXPECT_EQ (s.pitch, 0.0f);
    EXPECT_TRUE (std::isfinite (s.flatness));
}
} // namespace
} // namespace greel
