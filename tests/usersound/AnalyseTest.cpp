/*
 * Checks that Kit::analyse cuts synthesized drum loops into slices and gives each drum its own
 * track, and what it keeps when it cannot cut. drumLoop records where each hit falls and which
 * drum it is, and hitOf maps an assigned slice back to that hit. The other tests feed in a sound
 * too short to cut, a rate of zero, below zero or NaN, stereo channels of another length, and
 * silence, and check that the mono sound comes back unchanged.
 */
#include "tests/usersound/DrumSynth.h"
#include "usersound/Kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace greel
{
namespace
{
constexpr double rate = 44100.0;
// These are indices into kit.assigned; tracks 3, 6 and 7 get no drum of their own in these checks.
constexpr int kickTrack = 0, snareTrack = 1, hatTrack = 2, tomTrack = 4, clapTrack = 5;

// The onset the slice holds once the 4 ms pre-roll is undone.
int hitOf (const Slice& s, const std::vector<synth::Onset>& onsets, synth::Drum& drum)
{
    // The pre-roll is 4 ms at 44100 Hz, which is 0.004 x 44100 = 176.4 samples, so start + 176 is
    // where the hit should be. An onset within 288 samples (256 + 32) of that counts, and the
    // first in onset order wins.
    for (const auto& o : onsets)
        if (std::abs (s.start + 176 - (int) o.at) <= 256 + 32)
        {
            drum = o.drum;
            return (int) o.at;
        }
    // No onset is near the slice, so the ASSERT_GE in the caller fails.
    return -1;
}

TEST (KitAnalyse, SyntheticLoopGivesEachDrumItsTrack)
{
    std::vector<synth::Onset> onsets;
    // onsets receives each hit's sample position and drum, the truth the slices are judged by.
    auto loop = synth::drumLoop (rate, 4.0, &onsets);
    const auto input = loop;

    Kit kit;
    // The same samples serve as mono, left and right, so the channels match in length and are
    // kept.
    kit.analyse (loop, rate, loop, loop);

    ASSERT_FALSE (kit.slices.empty());
    EXPECT_LE (kit.slices.size(), 24u);
    EXPECT_EQ (kit.mono, input);
    EXPECT_EQ (kit.left.size(), input.size());
    for (size_t i = 0; i < kit.slices.size(); ++i)
    {
        EXPECT_EQ (kit.slices[i].gain, 1.0f);
        if (i > 0)
            EXPECT_LT (kit.slices[i - 1].start, kit.slices[i].start);
    }

    std::set<int> used;
    for (int t = 0; t < 8; ++t)
    {
        // Each track holds a slice index or -1. No slice may serve two tracks, and an empty track
        // scores 0.
        const int i = kit.assigned[(size_t) t];
        if (i < 0)
        {
            EXPECT_EQ (kit.assignedScore[(size_t) t], 0.0f);
            continue;
        }
        ASSERT_LT (i, (int) kit.slices.size());
        EXPECT_TRUE (used.insert (i).second) << "slice " << i << " serves two tracks";
    }

    const std::pair<int, synth::Drum> expected[] = { { kickTrack, synth::Drum::kick },
                                                     { snareTrack, synth::Drum::snare },
                                                     { hatTrack, synth::Drum::hat },
                                                     { tomTrack, synth::Drum::tom },
                                                     { clapTrack, synth::Drum::clap } };
    for (const auto& [track, drum] : expected)
    {
        const int i = kit.assigned[(size_t) track];
        ASSERT_GE (i, 0) << "track " << track;
        synth::Drum found;
        ASSERT_GE (hitOf (kit.slices[(size_t) i], onsets, found), 0) << "track " << track;
        EXPECT_EQ ((int) found, (int) drum) << "track " << track;
        // Tom is held to 0.4 and the other drums to 0.45.
        EXPECT_GE (kit.assignedScore[(size_t) track], track == tomTrack ? 0.4f : 0.45f);
    }
}

TEST (KitAnalyse, TooShortSoundIsKeptUncut)
{
    // 0.1 s is 4410 samples holding one kick, and no slice is cut from it.
    std::vector<float> sound ((size_t) (0.1 * rate));
    synth::kick (sound, 0, rate);
    const auto input = sound;

    Kit kit;
    kit.analyse (sound, rate, {}, {});
    EXPECT_TRUE (kit.slices.empty());
    EXPECT_EQ (kit.mono, input);
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (kit.assigned[(size_t) t], -1);
}

// A rate that is not positive gives no time scale to cut by; the sound is kept as it is.
TEST (KitAnalyse, RateWithoutMeaningCutsNothing)
{
    auto loop = synth::drumLoop (rate, 1.0);
    for (double badRate : { 0.0, -44100.0, std::nan ("") })
    {
        Kit kit;
        kit.analyse (loop, badRate, {}, {});
        EXPECT_TRUE (kit.slices.empty());
        EXPECT_EQ (kit.mono, loop);
        EXPECT_EQ (std::count (kit.assigned.begin(), kit.assigned.end(), -1), 8);
    }
}

// Below 3072 samples there are too few frames for onsets, so the loudest window stands in.
TEST (KitAnalyse, ShortSoundAtLowRateFallsBackToOneWindow)
{
    const double lowRate = 8000.0;
    // 3000 samples is below 3072, so the one window starts at 0 with strength 0.1.
    std::vector<float> sound (3000);
    synth::tone (sound, 0, sound.size(), lowRate, 300.0);

    Kit kit;
    kit.analyse (sound, lowRate, {}, {});
    ASSERT_EQ (kit.slices.size(), 1u);
    EXPECT_EQ (kit.slices[0].start, 0);
    EXPECT_FLOAT_EQ (kit.slices[0].strength, 0.1f);
}

TEST (KitAnalyse, ChannelsOfAnotherLengthAreDropped)
{
    auto loop = synth::drumLoop (rate, 1.0);
    // The right channel is one sample short, and both stereo channels are dropped while mono
    // stays.
    std::vector<float> shortRight (loop.begin(), loop.end() - 1);

    Kit kit;
    kit.analyse (loop, rate, loop, shortRight);
    EXPECT_TRUE (kit.left.empty());
    EXPECT_TRUE (kit.right.empty());
    EXPECT_EQ (kit.mono, loop);
}

TEST (KitAnalyse, SilenceStaysFinite)
{
    std::vector<float> silence ((size_t) rate, 0.0f);
    Kit kit;
    kit.analyse (silence, rate, {}, {});
    EXPECT_EQ (kit.mono, silence);
    for (const auto& s : kit.slices)
    {
        EXPECT_TRUE (std::isfinite (s.centroid));
        EXPECT_TRUE (std::isfinite (s.flatness));
        EXPECT_EQ (s.gain, 1.0f);
    }
}
} // namespace
} // namespace greel
