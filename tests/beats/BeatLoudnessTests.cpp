// Switching beats keeps the level: each beat's EBU R128 integrated loudness is within 2 LU of the
// default beat's. Built where Debian's libebur128 is (not in the Windows cross build).
#include "tests/beats/BeatPlaying.h"

#include <ebur128.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>

namespace
{
using namespace beattest;

// EBU R128 integrated loudness in LUFS.
double integratedLoudness (const Played& played)
{
    std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> meter (ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I),
                                                                   [] (ebur128_state* m) { ebur128_destroy (&m); });
    std::vector<float> frames;
    for (size_t i = 0; i < played.left.size(); ++i)
        frames.insert (frames.end(), { played.left[i], played.right[i] });
    double loudness = 0.0;
    EXPECT_EQ (ebur128_add_frames_float (meter.get(), frames.data(), played.left.size()), EBUR128_SUCCESS);
    EXPECT_EQ (ebur128_loudness_global (meter.get(), &loudness), EBUR128_SUCCESS);
    return loudness;
}
} // namespace

// The meter as used here reads the reference tone right: a 1 kHz sine whose peak is -23 dBFS in both
// channels measures -23 LUFS (K-weighting's +0.69 dB at 1 kHz and the scale's -0.691 cancel).
TEST (BeatLoudness, TheMeterReadsTheReferenceTone)
{
    Played tone;
    const auto peak = std::pow (10.0, -23.0 / 20.0);
    for (int i = 0; i < 20 * (int) rate; ++i)
    {
        const auto x = (float) (peak * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
        tone.left.push_back (x);
        tone.right.push_back (x);
    }
    EXPECT_NEAR (integratedLoudness (tone), -23.0, 0.1);
}

// Four bars of each beat, its loudness against the default beat's printed.
TEST (BeatLoudness, EveryBeatIsWithin2LuOfTheDefault)
{
    constexpr int bars = 4;
    const auto referenceLoudness = integratedLoudness (play (defaultState(), bars));
    std::cout << "beat                    against the default beat's " << juce::String (referenceLoudness, 1) << " LUFS\n";
    for (const auto& beat : readLibrary())
    {
        const auto loudness = integratedLoudness (play (beat.state, bars)) - referenceLoudness;
        std::cout << juce::String (beat.name).paddedRight (' ', 24) << juce::String (loudness, 1) << " LU\n";
        EXPECT_LE (std::abs (loudness), 2.0) << beat.name;
    }
}
