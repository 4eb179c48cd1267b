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


