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

// A machine built as the LV2 wrapper builds it.
struct Lv2Rig : Rig
{
    static double prepareType()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        return 48000.0;
    }
    Lv2Rig() : Rig (prepareType(), 480) { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

// What JUCE's LV2 wrapper makes of a time:Position without time:beat.
juce::AudioPlayHead::PositionInfo lv2Position (double speed, double bpm)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (speed != 0.0);
    info.setBpm (bpm);
    return info;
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

// JUCE's LV2 wrapper gives no ppq without time:beat and forgets the position after the block it
// came in; hosts send one only when the transport changes.
TEST (Lv2Transport, FollowsAFramePositionSentOnceWithTheTempo)
{
    Lv2Rig rig;
    plantBeats (rig);
    rig.set ("run", 0.0f);
    auto info = lv2Position (1.0, 120.0);
    info.setTimeInSamples (-12000); // a quarter beat before the bar at 48 kHz
    rig.head.info = info;
    rig.process();
    rig.head.present = false;
    rig.processFor (2.2);

    const auto onsets = rig.onsets();
    ASSERT_GE (onsets.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (onsets[k], 12000 + 24000 * (long) k) << k;
}

TEST (Lv2Transport, FollowsABarPositionFromTheBarsStart)
{
    struct Case { int numerator, denominator; int64_t bar; };
    for (const auto c : { Case { 4, 4, 3 }, Case { 3, 4, 2 }, Case { 6, 8, 5 } })
    {
        Lv2Rig rig;
        useShortRim (rig);
        rig.machine.pattern.setCell (6, 0, 127); // bar lines of a 16-step pattern
        rig.set ("run", 0.0f);
        auto info = lv2Position (1.0, 120.0);
        info.setBarCount (c.bar);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.numerator, c.denominator });
        rig.head.info = info;
        rig.process();
        rig.head.present = false;
        rig.processFor (4.5);

        // The host's bar starts at bar x numerator x 4 / denominator quarter notes; the
        // machine's next 4-beat bar line is that far ahead of it.
        const double ppq = (double) c.bar * c.numerator * 4.0 / c.denominator;
        const double toBarLine = std::ceil (ppq / 4.0 - 1e-9) * 4.0 - ppq;
        const auto onsets = rig.onsets();
        ASSERT_FALSE (onsets.empty()) << c.bar;
        EXPECT_EQ (onsets[0], std::lround (toBarLine * 24000.0)) << c.numerator << "/" << c.denominator;
    }
}

// Pre-roll arrives as not playing with negative frames: the clock stays stopped through it and
// starts on the grid when the host rolls.
TEST (Lv2Transport, NotPlayingPreRollIsAStoppedTransport)
{
    Lv2Rig rig;
    plantBeats (rig);
    rig.set ("run", 0.0f);
    auto info = lv2Position (0.0, 120.0);
    info.setTimeInSamples (-960);
    rig.head.info = info;
    rig.process();
    rig.head.present = false;
    rig.process();
    EXPECT_EQ (rig.machine.shownStep.load(), -1);

    info = lv2Position (1.0, 120.0);
    info.setTimeInSamples (0);
    rig.head.info = info;
    rig.head.present = true;
    rig.process();
    rig.head.present = false;
    rig.processFor (1.1);

    const auto onsets = rig.onsets();
    ASSERT_GE (onsets.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ (onsets[k], 960 + 24000 * (long) k) << k;
}
