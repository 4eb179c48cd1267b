#include "Rig.h"

#include <gtest/gtest.h>

namespace
{
// The kick's beat: a planted rim shot on every beat (steps 0, 4, 8, 12 at 1/16).
void plantBeats (Rig& rig)
{
    useShortRim (rig);
    for (int s : { 0, 4, 8, 12 })
        rig.machine.pattern.setCell (6, s, 127);
}

} // namespace

// The host starts half a beat before the bar. A host that hands out the input position hears
// each beat the latency after its sample; for a host that hands out the output position the
// machine schedules the latency ahead, in beats at the host's tempo, so the beat comes out on it.
TEST (HostPositionKinds, BeatComesOutOnTheGridForEitherKindOfHost)
{
    struct Case { greel::PositionOf kind; double bpm; };
    for (const auto c : { Case { greel::PositionOf::input, 120.0 }, Case { greel::PositionOf::output, 120.0 },
                          Case { greel::PositionOf::input, 90.0 }, Case { greel::PositionOf::output, 90.0 } })
    {
        Rig rig;
        rig.machine.hostPositionOf = c.kind;
        plantBeats (rig);
        rig.hostPlays (c.bpm, -0.5);
        rig.processFor (3.0);

        const long latency = rig.machine.getLatencySamples();
        ASSERT_EQ (latency, 66);
        const double samplesPerBeat = 60.0 / c.bpm * 44100.0;
        const long shift = c.kind == greel::PositionOf::output ? latency : 0;
        const auto onsets = rig.onsets();
        ASSERT_GE (onsets.size(), 4u) << c.bpm;
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ (onsets[k], std::lround ((k + 0.5) * samplesPerBeat) - shift) << c.bpm << " beat " << k;
    }
}

// Only the starting position moves: a jump back still relocates and replays the bar. The host
// puts the bar's start the latency after the jump's first output sample, so the machine
// starts it at once.
TEST (HostPositionKinds, OutputPositionHostStillRelocatesOnAJump)
{
    Rig rig;
    rig.machine.hostPositionOf = greel::PositionOf::output;
    plantBeats (rig);
    rig.hostPlays (120.0, 0.0);
    rig.processFor (0.95);
    const long jumpAt = (long) rig.left.size();
    rig.head.info.setPpqPosition (-66.0 / 22050.0);
    rig.processFor (0.2);

    const auto onsets = rig.onsets();
    EXPECT_NE (std::find (onsets.begin(), onsets.end(), jumpAt), onsets.end());
}


namespace
{
// A host at 48 kHz, 120 bpm, 480-sample blocks, rolling from `from` quarter notes until `until`,
// then jumping back to `to` (a loop seam) and rolling on. Returns the samples at which hits are
// heard, as the host hears them (the latency included), and the number of hits started.
struct SeamRun
{
    std::vector<long> heard;
    int hits = 0;
};

SeamRun playOverASeam (greel::PositionOf kind, double until, double to, double from = 0.0)
{
    Rig rig (48000.0, 480);
    rig.machine.hostPositionOf = kind;
    plantBeats (rig);
    rig.hostPlays (120.0, from);
    while (*rig.head.info.getPpqPosition() < until - 1.0e-9)
        rig.process();
    rig.head.info.setPpqPosition (to);
    rig.processFor (2.2);

    SeamRun run;
    for (auto onset : rig.onsets())
        run.heard.push_back (onset + rig.machine.getLatencySamples());
    run.hits = rig.machine.hitLogCount.load();
    return run;
}
} // namespace

// A loop whose end is just before a beat: that beat, queued ahead before the seam, belongs to the
// timeline the host left and never sounds; the loop's start does, at the seam.
TEST (HostJumps, WhatWasQueuedBeyondTheSeamIsDropped)
{
    const auto run = playOverASeam (greel::PositionOf::input, 3.98, 0.0);
    const long seam = 95520; // 3.98 beats
    std::vector<long> expected { 0, 24000, 48000, 72000, seam, seam + 24000, seam + 48000, seam + 72000, seam + 96000 };
    for (auto& e : expected)
        e += 72; // heard the latency after its sample, as from any host that hands out the input
    EXPECT_EQ (run.heard, expected);
    EXPECT_EQ (run.hits, (int) expected.size());
}

// For a host that hands out the output position the machine hears of a seam the latency after
// the seam's first sound had to start. On a loop over whole bars the beat the old timeline
// started in that span is the loop start's own: it sounds once, on time. Where the old timeline
// had nothing there, the loop start's hit comes at once, the latency (72 samples) late, not lost.
TEST (HostJumps, AtASeamAnOutputPositionHostHearsEachHitOnce)
{
    // The host starts half a beat before the first bar, so beat k is heard at (k + 0.5) beats.
    const long beat = 24000, start = beat / 2;
    {
        SCOPED_TRACE ("a loop over two bars");
        const auto run = playOverASeam (greel::PositionOf::output, 8.0, 0.0, -0.5);
        ASSERT_GE (run.heard.size(), 11u);
        for (size_t k = 0; k < 11; ++k)
            EXPECT_EQ (run.heard[k], start + beat * (long) k) << k;
        EXPECT_EQ (run.hits, (int) run.heard.size());
    }
    {
        SCOPED_TRACE ("a loop ending half a beat after a bar");
        const auto run = playOverASeam (greel::PositionOf::output, 8.5, 0.0, -0.5);
        const long seam = start + 8 * beat + beat / 2;
        ASSERT_GE (run.heard.size(), 11u);
        for (size_t k = 0; k < 9; ++k)
            EXPECT_EQ (run.heard[k], start + beat * (long) k) << k;
        EXPECT_EQ (run.heard[9], seam + 72);
        EXPECT_EQ (run.heard[10], seam + beat);
        EXPECT_EQ (run.hits, (int) run.heard.size());
    }
}

// Ardour now and then starts its transport without the count-in a latency needs (seen in freshly
// made sessions): the first block's output is the downbeat, its input already past it. The
// downbeat still sounds, the latency late, and every later beat on time.
TEST (HostJumps, AStartWithoutTheHostsCountInStillPlaysTheDownbeat)
{
    Rig rig (48000.0, 1024);
    rig.machine.hostPositionOf = greel::PositionOf::output;
    plantBeats (rig);
    rig.process();
    rig.hostPlays (120.0, 0.0);
    rig.processFor (1.2);

    const auto onsets = rig.onsets();
    ASSERT_GE (onsets.size(), 3u);
    EXPECT_EQ (onsets[0], 1024); // heard at 1024 + 72: the latency after the host's downbeat
    EXPECT_EQ (onsets[1], 1024 + 24000 - 72);
    EXPECT_EQ (onsets[2], 1024 + 48000 - 72);
}
