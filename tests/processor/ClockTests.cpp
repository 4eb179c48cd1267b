#include "Rig.h"

#include <gtest/gtest.h>

namespace
{
void plantRow (Rig& rig, int track, int velocity, int code = 0)
{
    for (int s = 0; s < 16; ++s)
    {
        rig.machine.pattern.setCell (track, s, velocity);
        rig.machine.pattern.setEffect (track, s, code);
    }
}
} // namespace

// At 120 bpm and 1/16 a step is 5512.5 samples: the due samples round either way, so every gap
// is 5512 or 5513 and each hit stays within half a sample of m x 5512.5.
TEST (StepClock, SixteenthsAt120BpmLandOnTheirSamples)
{
    Rig rig;
    useShortRim (rig);
    plantRow (rig, 6, 127);
    rig.hostPlays (120.0, 0.0);
    rig.processFor (2.1);

    const auto onsets = rig.onsets();
    ASSERT_GE (onsets.size(), 16u);
    for (size_t m = 0; m < 16; ++m)
    {
        EXPECT_LE (std::abs ((double) onsets[m] - 5512.5 * (double) m), 0.5) << m;
        if (m > 0)
        {
            const long gap = onsets[m] - onsets[m - 1];
            EXPECT_TRUE (gap == 5512 || gap == 5513) << gap;
        }
    }
}

TEST (StepClock, FullSwingDelaysOddStepsByATenthOfABeat)
{
    Rig rig;
    useShortRim (rig);
    plantRow (rig, 6, 127);
    rig.set ("swing", 1.0f);
    rig.hostPlays (120.0, 0.0);
    rig.processFor (1.1);

    const auto onsets = rig.onsets();
    ASSERT_GE (onsets.size(), 8u);
    for (size_t m = 0; m < 8; ++m)
    {
        // 0.1 beat at 120 bpm is 2205 samples; even steps stay put.
        const double expected = 5512.5 * (double) m + (m % 2 == 1 ? 2205.0 : 0.0);
        EXPECT_LE (std::abs ((double) onsets[m] - expected), 0.5) << m;
    }
}

TEST (StepClock, RatesSetTheStepLength)
{
    struct Case { int rate; double samplesPerStep; };
    // 120 bpm: a beat is 22050 samples.
    const Case cases[] = { { 0, 11025.0 }, { 1, 5512.5 }, { 2, 2756.25 }, { 3, 7350.0 }, { 4, 3675.0 } };
    for (const auto& c : cases)
    {
        Rig rig;
        useShortRim (rig);
        plantRow (rig, 6, 127);
        rig.set ("rate", (float) c.rate);
        rig.hostPlays (120.0, 0.0);
        rig.processFor (1.1);
        const auto onsets = rig.onsets (32);
        ASSERT_GE (onsets.size(), 4u) << c.rate;
        for (size_t m = 0; m < 4; ++m)
            EXPECT_LE (std::abs ((double) onsets[m] - c.samplesPerStep * (double) m), 0.5) << c.rate << " " << m;
    }
}

TEST (StepEffectsInTime, FlamAtTheVeryStartPlaysGraceNoteFirstAtSampleZero)
{
    Rig rig;
    rig.set ("sync", 0.0f);
    rig.set ("run", 1.0f);
    rig.machine.pattern.setCell (0, 0, 127);
    rig.machine.pattern.setEffect (0, 0, 5);
    rig.process();

    const auto hits = rig.hitsSince (0);
    ASSERT_EQ (hits.size(), 2u);
    EXPECT_EQ (logVelocity (hits[0]), 53); // 0.42 x 127 = 53.34, truncated
    EXPECT_EQ (logVelocity (hits[1]), 127);
    // Both started at offset 0: each has rendered the whole block.
    for (int v : { 0, 1 })
    {
        ASSERT_TRUE (rig.machine.engine.voices[v].active);
        EXPECT_NEAR (rig.machine.engine.voices[v].time, 512.0 / 44100.0, 1e-12);
    }
}

TEST (StepEffectsInTime, RollRisesWithinOneStepAtDecayFactorPointFour)
{
    Rig rig;
    rig.set ("sync", 0.0f);
    rig.set ("run", 1.0f);
    rig.set ("tempo", 120.0f);
    rig.set ("decay0", 1.0f); // 4 x 0.4 = 1.6: all six voices' decays are checkable
    rig.machine.pattern.setCell (0, 0, 127);
    rig.machine.pattern.setEffect (0, 0, 4);
    rig.processFor (5000.0 / 44100.0); // the last sub-hit is due at 5/6 x 5512.5 = 4594 samples

    const auto hits = rig.hitsSince (0);
    ASSERT_EQ (hits.size(), 6u);
    // 127 x 0.45, 0.56, 0.66999996, 0.78, 0.89, 1, truncated.
    const int expected[] = { 57, 71, 85, 99, 113, 127 };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (logVelocity (hits[i]), expected[i]) << i;
    for (const auto& voice : rig.machine.engine.voices)
        if (voice.active && voice.track == 0)
            EXPECT_NEAR (voice.decay, 1.6, 1e-6);
}

TEST (StepEffectsInTime, GrownHitIgnoresTheCellsEffect)
{
    Rig rig;
    rig.set ("sync", 0.0f);
    rig.set ("run", 1.0f);
    rig.set ("grow", 1.0f);
    rig.machine.pattern.setCell (2, 0, 100); // hats grow on odd steps at greels 1
    for (int s = 1; s < 16; ++s)
        rig.machine.pattern.setEffect (2, s, 8); // pitch up would raise the tune by 7 semitones
    rig.processFor (0.8);

    int grown = 0;
    for (int entry : rig.hitsSince (0))
        grown += logGrown (entry) ? 1 : 0;
    ASSERT_GT (grown, 0);
    for (int v = 8; v < 12; ++v)
        if (rig.machine.engine.voices[v].time > 0.0)
            EXPECT_DOUBLE_EQ (rig.machine.engine.voices[v].ratio, 1.0);
}

TEST (Transport, JumpBackRelocatesAndReplaysTheBar)
{
    Rig rig;
    useShortRim (rig);
    plantRow (rig, 6, 127);
    rig.hostPlays (120.0, 0.0);
    rig.processFor (0.95); // the last rim shot has died away before the jump
    const long jumpAt = (long) rig.left.size();
    rig.head.info.setPpqPosition (0.0); // loop back to the bar's start
    rig.processFor (0.2);

    const auto onsets = rig.onsets();
    EXPECT_NE (std::find (onsets.begin(), onsets.end(), jumpAt), onsets.end());
}

TEST (Transport, HostSlightlyAheadKeepsCountingWithoutSkipsOrRepeats)
{
    Rig rig;
    useShortRim (rig);
    for (int s = 0; s < 16; ++s)
        rig.machine.pattern.setCell (6, s, s + 1); // each step is told by its velocity
    rig.hostPlays (120.0, 0.0);
    for (int b = 0; b < 400; ++b)
    {
        rig.process();
        // The host runs 0.03 beat further than the block each time.
        rig.head.info.setPpqPosition (*rig.head.info.getPpqPosition() + 0.03);
    }
    const auto hits = rig.hitsSince (0);
    ASSERT_GT (hits.size(), 40u);
    for (size_t i = 0; i < hits.size(); ++i)
    {
        const int velocity = (int) ((float) (i % 16 + 1) / 127.0f * 127.0f);
        EXPECT_EQ (logVelocity (hits[i]), std::max (velocity, 1)) << i;
    }
}

TEST (Transport, StoppingDropsAQueuedRoll)
{
    Rig rig;
    rig.machine.pattern.setCell (0, 0, 127);
    rig.machine.pattern.setEffect (0, 0, 4);
    rig.hostPlays (120.0, 0.0);
    rig.process(); // only the roll's first sub-hit falls into this block
    rig.hostStops();
    rig.processFor (0.5);
    EXPECT_EQ (rig.hitsSince (0).size(), 1u);
    EXPECT_EQ (rig.machine.shownStep.load(), -1);
}

TEST (Transport, FreeClockStartsAtStepZeroAndPublishesIt)
{
    Rig rig;
    rig.set ("sync", 0.0f);
    rig.set ("run", 1.0f);
    rig.set ("tempo", 120.0f);
    rig.machine.pattern.setCell (0, 0, 100);
    rig.process();
    EXPECT_EQ (rig.machine.shownStep.load(), 0);
    EXPECT_EQ (rig.machine.shownBar.load(), 0);
    EXPECT_FLOAT_EQ (rig.machine.shownTempo.load(), 120.0f);
    EXPECT_FALSE (rig.machine.shownSync.load());
    EXPECT_EQ (rig.hitsSince (0).size(), 1u);
}

TEST (Transport, HostStoppingWhileRunContinuesOnTheFreeClockWithoutAJump)
{
    Rig rig;
    useShortRim (rig);
    plantRow (rig, 6, 127);
    rig.set ("run", 1.0f);
    rig.hostPlays (120.0, 0.0);
    rig.processFor (0.5);
    rig.hostStops();
    rig.processFor (0.5);

    const auto onsets = rig.onsets();
    ASSERT_GE (onsets.size(), 8u); // one second at 120 bpm holds eight sixteenths
    for (size_t m = 1; m < 8; ++m)
    {
        const long gap = onsets[m] - onsets[m - 1];
        EXPECT_TRUE (gap == 5512 || gap == 5513) << m << ": " << gap;
    }
}
