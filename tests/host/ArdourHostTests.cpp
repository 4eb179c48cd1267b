// Ardour 7 headless plays the built plug-in in real sessions, each format on a MIDI track following
// the transport at 120 bpm from the timeline's start: a steady beat with a MIDI region of off-beat
// notes on the machine's track, saved, reopened and played again; a tempo map; an automation lane;
// a loop recorded over its passes; and freshly made sessions for the downbeat.
#include "ArdourSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Samples where sound starts after at least 1000 silent samples.
std::vector<long> onsetsOf (const std::vector<float>& out)
{
    std::vector<long> onsets;
    int silent = 1000;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const bool sounding = std::abs (out[i]) > 1.0e-6f;
        if (sounding && silent >= 1000)
            onsets.push_back ((long) i);
        silent = sounding ? 0 : silent + 1;
    }
    return onsets;
}

// Each onset within tolerance of its expected sample, one for one. The transport's first beat may
// come up to the latency late: Ardour now and then starts without the count-in a plug-in's latency
// needs (seen in freshly made sessions), and the machine then hears of the downbeat only once it
// had to have begun; see docs/hosts.md.
void expectOnsets (const std::vector<long>& onsets, const std::vector<double>& expected, double tolerance, int latency,
                   const juce::String& what)
{
    ASSERT_EQ (onsets.size(), expected.size())
        << what << ": first onset " << (onsets.empty() ? -1 : onsets[0]) << ", last " << (onsets.empty() ? -1 : onsets.back());
    for (size_t k = 0; k < expected.size(); ++k)
    {
        const double late = onsets[k] - expected[k];
        if (k == 0 && expected[0] == 0.0)
            EXPECT_TRUE (late >= -tolerance && late <= latency + tolerance) << what << " downbeat " << late;
        else
            EXPECT_LE (std::abs (late), tolerance) << what << " " << k << " late by " << late;
    }
}

void expectPlayed (const ArdourRun& run, const Scene& scene)
{
    ASSERT_TRUE (run.output.contains ("GREEL-DONE")) << run.output;
    ASSERT_FALSE (run.first.empty()) << run.output;
    ASSERT_FALSE (run.beats.empty()) << run.output;
    EXPECT_EQ (run.latency, (int) std::round (0.0015 * scene.rate));
    reportDeaths (run);
}

// The kick, panned hard left, within 8 samples of every beat of the host's grid (Ardour hands out
// ppq rounded to 1/1920 beat); the region's Rim notes, hard right, within 2 samples of every
// off-beat; reopened, the session plays the very same samples.
void expectSteadyBeat (const Scene& scene)
{
    const auto run = runArdour (scene);
    ASSERT_NO_FATAL_FAILURE (expectPlayed (run, scene));
    expectOnsets (onsetsOf (run.first[0]), run.beats, 8.0, run.latency, "kick");
    std::vector<double> offBeats; // the region's eight notes, a quarter of a second after each beat
    for (size_t k = 0; k < run.beats.size() && k < 8; ++k)
        offBeats.push_back (run.beats[k] + scene.rate / 4.0);
    expectOnsets (onsetsOf (run.first[1]), offBeats, 2.0, run.latency, "region note");
    ASSERT_FALSE (run.reopened.empty()) << run.output;
    const auto kicks = onsetsOf (run.first[0]), kicksReopened = onsetsOf (run.reopened[0]);
    ASSERT_EQ (kicksReopened.size(), kicks.size());
    if (kicksReopened[0] == kicks[0])
    {
        EXPECT_EQ (run.reopened, run.first);
        return;
    }
    // Ardour started one of the two without its count-in: that downbeat came the latency later,
    // and the kick's faint tail with it. The region's channel is the same; so is the kick's from
    // its second beat on, but for that tail (well below the onsets' threshold of 1e-6).
    std::printf ("Ardour started one take without its count-in: downbeats at %ld and %ld\n", kicks[0], kicksReopened[0]);
    EXPECT_LE (std::abs (kicksReopened[0] - kicks[0]), run.latency + 8);
    EXPECT_EQ (run.reopened[1], run.first[1]);
    EXPECT_TRUE (std::equal (kicks.begin() + 1, kicks.end(), kicksReopened.begin() + 1));
    for (size_t i = (size_t) kicks[1]; i < run.first[0].size(); ++i)
        ASSERT_NEAR (run.reopened[0][i], run.first[0][i], 1.0e-5f) << i;
}

std::string formatName (const testing::TestParamInfo<const char*>& info) { return info.param; }
} // namespace

// Every take ends a tenth of a second after a beat, so that no beat falls on its very end.
TEST (ArdourHeadless, Vst3BeatAndRegionNotesOnTheGridAt48kHzAndAfterReopening) { expectSteadyBeat ({ "steady", "VST3", 48000.0, 4.1, true }); }
TEST (ArdourHeadless, Vst3BeatAndRegionNotesOnTheGridAt44k1HzAndAfterReopening) { expectSteadyBeat ({ "steady", "VST3", 44100.0, 4.1, true }); }
TEST (ArdourHeadless, Lv2BeatAndRegionNotesOnTheGridAt48kHzAndAfterReopening) { expectSteadyBeat ({ "steady", "LV2", 48000.0, 4.1, true }); }

// A tempo map with a change at a bar line (120 to 100 bpm at bar 3) and one inside a bar (to 125
// on bar 3's last beat; Ardour 7.3 puts tempo changes on beats): every kick on the host's beats.
class ArdourTempoMap : public testing::TestWithParam<const char*> {};
TEST_P (ArdourTempoMap, EveryBeatOnTheHostsGrid)
{
    const Scene scene { "tempo", GetParam(), 48000.0, 8.1, false };
    const auto run = runArdour (scene);
    ASSERT_NO_FATAL_FAILURE (expectPlayed (run, scene));
    ASSERT_EQ (run.beats.size(), 16u) << run.output; // 8 at 120 bpm, 3 at 100, 5 at 125 within 8.1 s
    expectOnsets (onsetsOf (run.first[0]), run.beats, 8.0, run.latency, "kick");
}

// A ramp from 120 down to 80 bpm over bar 2, the position sent every block. Ardour 7.3 tells a
// ramp's starting tempo all through it (docs/hosts.md): the machine places a block's hits, and those
// a fifth of a step beyond it, at 120 bpm from the block's exact position, so within the ramp a
// hit comes early, by at most (1024 / 24000 + 0.05) beat x (36000 - 24000) samples a beat = 1112
// samples; the next block's position holds the error there. Before the ramp and after it, every
// kick on the host's beats; each beat once.
TEST_P (ArdourTempoMap, ARampKeepsEveryBeatOnceAndTheGridAfterIt)
{
    const Scene scene { "ramp", GetParam(), 48000.0, 6.1, false };
    const auto run = runArdour (scene);
    ASSERT_NO_FATAL_FAILURE (expectPlayed (run, scene));
    ASSERT_EQ (run.beats.size(), 11u) << run.output;
    // The host's grid does ramp: half a second a beat before it, ever longer within it, three
    // quarters of a second after it.
    EXPECT_DOUBLE_EQ (run.beats[4] - run.beats[3], 24000.0);
    EXPECT_GT (run.beats[5] - run.beats[4], 24000.0);
    EXPECT_GT (run.beats[8] - run.beats[7], run.beats[5] - run.beats[4]);
    EXPECT_DOUBLE_EQ (run.beats[10] - run.beats[9], 36000.0);

    const auto kicks = onsetsOf (run.first[0]);
    ASSERT_EQ (kicks.size(), run.beats.size());
    expectOnsets (std::vector<long> (kicks.begin(), kicks.begin() + 5), std::vector<double> (run.beats.begin(), run.beats.begin() + 5),
                  8.0, run.latency, "kick before the ramp");
    for (size_t k = 5; k < 9; ++k)
    {
        const double late = kicks[k] - run.beats[k];
        EXPECT_TRUE (late >= -1112.0 - 8.0 && late <= 8.0) << "kick " << k << " in the ramp, late by " << late;
    }
    expectOnsets (std::vector<long> (kicks.begin() + 9, kicks.end()), std::vector<double> (run.beats.begin() + 9, run.beats.end()),
                  8.0, run.latency, "kick after the ramp");
}
INSTANTIATE_TEST_SUITE_P (Formats, ArdourTempoMap, testing::Values ("VST3", "LV2"), formatName);

// An automation lane mutes the kick from 1.75 s: the beats before it sound, none after.
class ArdourAutomation : public testing::TestWithParam<const char*> {};
TEST_P (ArdourAutomation, ALaneMutesTheKickAtItsTime)
{
    const Scene scene { "automation", GetParam(), 48000.0, 4.1, false };
    const auto run = runArdour (scene);
    ASSERT_NO_FATAL_FAILURE (expectPlayed (run, scene));
    std::vector<double> before;
    for (auto beat : run.beats)
        if (beat < 1.75 * scene.rate)
            before.push_back (beat);
    ASSERT_EQ (before.size(), 4u);
    expectOnsets (onsetsOf (run.first[0]), before, 8.0, run.latency, "kick");
    if (HasFailure())
        std::printf ("%s\n", run.output.toRawUTF8());
}
INSTANTIATE_TEST_SUITE_P (Formats, ArdourAutomation, testing::Values ("VST3", "LV2"), formatName);

// Ardour loops over bar 2 (beats 4 to 8) and records the machine's track: in every pass, the
// kick on each beat and the region's note on each off-beat, once each at the seams too.
class ArdourLoop : public testing::TestWithParam<const char*> {};
TEST_P (ArdourLoop, EveryPassOnTheGrid)
{
    const Scene scene { "loop", GetParam(), 48000.0, 0.0, true };
    const auto run = runArdour (scene);
    ASSERT_TRUE (run.output.contains ("GREEL-DONE")) << run.output;
    ASSERT_EQ (run.loopTake.size(), 2u) << run.output;
    reportDeaths (run);
    ASSERT_EQ (run.loopLength, 96000) << run.output;
    const auto length = (int64_t) run.loopTake[0].size();
    ASSERT_GE (length, 2 * run.loopLength + 48000) << run.output;

    // Half a second apart at 120 bpm, from the loop's start in each pass; the take's first
    // sample is the loop's start.
    std::vector<double> onBeats, offBeats;
    for (int64_t at = 0; at + 24000 <= length; at += 24000)
    {
        onBeats.push_back ((double) at);
        offBeats.push_back ((double) at + 12000);
    }
    auto kicks = onsetsOf (run.loopTake[0]);
    while (! kicks.empty() && kicks.back() + 24000 > length)
        kicks.pop_back();
    expectOnsets (kicks, onBeats, 8.0, 0, "kick");
    auto notes = onsetsOf (run.loopTake[1]);
    while (! notes.empty() && notes.back() + 12000 > length)
        notes.pop_back();
    expectOnsets (notes, offBeats, 2.0, 0, "region note");
}
INSTANTIATE_TEST_SUITE_P (Formats, ArdourLoop, testing::Values ("VST3", "LV2"), formatName);

// Freshly made sessions played from the start: the downbeat sounds every time, whatever the
// instance did before the transport started. With the steady, tempo and automation sessions,
// ten a format.
class ArdourFreshSession : public testing::TestWithParam<std::tuple<const char*, int>> {};
TEST_P (ArdourFreshSession, TheDownbeatSounds)
{
    const auto [format, index] = GetParam();
    const Scene scene { "downbeat", format, index % 2 == 0 ? 48000.0 : 44100.0, 1.1, false };
    const auto run = runArdour (scene);
    ASSERT_NO_FATAL_FAILURE (expectPlayed (run, scene));
    expectOnsets (onsetsOf (run.first[0]), run.beats, 8.0, run.latency, "kick");
}
std::string sessionName (const testing::TestParamInfo<std::tuple<const char*, int>>& info)
{
    return std::string (std::get<0> (info.param)) + "_" + std::to_string (std::get<1> (info.param));
}
INSTANTIATE_TEST_SUITE_P (Vst3, ArdourFreshSession, testing::Combine (testing::Values ("VST3"), testing::Range (0, 6)), sessionName);
INSTANTIATE_TEST_SUITE_P (Lv2, ArdourFreshSession, testing::Combine (testing::Values ("LV2"), testing::Range (0, 7)), sessionName);
