// The 25 ms tick: ripples made from the processor's hit log.
#include "ScreenRig.h"

#include <gtest/gtest.h>

#include <climits>

using namespace screen;

namespace
{
// Appends a hit-log entry as the audio thread writes it.
void logHit (GreelAudioProcessor& machine, int track, int velocity, bool grown)
{
    // Fills slot n & 127, so the log is a ring of 128. The entry packs the track in bits 0–7, the
    // velocity from bit 8 and the grown flag at bit 16; for example track 2, velocity 64, grown
    // gives 2 + 16384 + 65536 = 81922. The count is raised only after the slot is written, and the
    // unsigned sum wraps in a defined way.
    const auto n = (unsigned) machine.hitLogCount.load();
    machine.hitLog[n & 127u].store (track | (velocity << 8) | (grown ? 1 << 16 : 0));
    machine.hitLogCount.store ((int) (n + 1u));
}

void tick (GreelAudioProcessorEditor& editor, int times = 1)
{
    // Calls the timer callback directly. With the timer stopped, the number of ticks is exact.
    for (int i = 0; i < times; ++i)
        editor.timerCallback();
}
} // namespace

TEST (EditorTimer, AnEditorOpenedAfterThousandsOfHitsStartsWithoutRipples)
{
    GreelAudioProcessor machine;
    for (int i = 0; i < 5000; ++i)
        logHit (machine, i % 8, 100, false);
    GreelAudioProcessorEditor editor (machine);
    editor.stopTimer();
    // A new editor starts reading at the current count, so earlier hits make no ripples.
    tick (editor);
    EXPECT_TRUE (editor.ripples.empty());
    EXPECT_EQ (editor.hitLogRead, 5000);
}

TEST (EditorTimer, EachNewHitBecomesARippleAtTheStepShownNow)
{
    Rig rig;
    // The step shown at tick time is the step given to each new ripple.
    rig.machine.shownStep.store (9);
    logHit (rig.machine, 1, 127, false);
    logHit (rig.machine, 2, 64, true);
    logHit (rig.machine, 7, 0, false);
    tick (rig.editor);

    ASSERT_EQ (rig.editor.ripples.size(), 3u);
    const auto& r = rig.editor.ripples;
    EXPECT_EQ (r[0].track, 1);
    EXPECT_EQ (r[0].step, 9);
    EXPECT_FLOAT_EQ (r[0].velocity, 1.0f);
    EXPECT_FALSE (r[0].grown);
    // One tick ages a ripple by 0.025 s; velocity is stored as velocity / 127.
    EXPECT_FLOAT_EQ (r[0].age, 0.025f);
    EXPECT_EQ (r[1].track, 2);
    EXPECT_FLOAT_EQ (r[1].velocity, 64.0f / 127.0f);
    EXPECT_TRUE (r[1].grown);
    EXPECT_EQ (r[2].track, 7);
    EXPECT_FLOAT_EQ (r[2].velocity, 0.0f);

    // Stopped: the next ripple sits on the track's glyph.
    rig.machine.shownStep.store (-1);
    logHit (rig.machine, 4, 90, false);
    tick (rig.editor);
    ASSERT_EQ (rig.editor.ripples.size(), 4u);
    EXPECT_EQ (rig.editor.ripples[3].step, -1);
}

TEST (EditorTimer, AStalledEditorShowsOnlyTheLatest128Hits)
{
    Rig rig;
    for (int i = 0; i < 300; ++i)
        logHit (rig.machine, i % 8, i % 128, false);
    tick (rig.editor);
    ASSERT_EQ (rig.editor.ripples.size(), 128u);
    EXPECT_EQ (rig.editor.hitLogRead, 300);
    // The oldest ripple is hit 172 (300 - 128).
    EXPECT_EQ (rig.editor.ripples.front().track, 172 % 8);
    EXPECT_FLOAT_EQ (rig.editor.ripples.front().velocity, (float) (172 % 128) / 127.0f);
    EXPECT_EQ (rig.editor.ripples.back().track, 299 % 8);
}

// Exactly 128 hits fill the ring without overwriting, so the oldest ripple is hit 0.
TEST (EditorTimer, ExactlyAFullRingIsReadWhole)
{
    Rig rig;
    for (int i = 0; i < 128; ++i)
        logHit (rig.machine, i % 8, 50, false);
    tick (rig.editor);
    ASSERT_EQ (rig.editor.ripples.size(), 128u);
    EXPECT_EQ (rig.editor.ripples.front().track, 0);
}

TEST (EditorTimer, TheCountWrappingPastTheLargestIntLosesNoHit)
{
    GreelAudioProcessor machine;
    // The count starts at INT_MAX − 1, so four hits carry it past the largest int.
    machine.hitLogCount.store (INT_MAX - 1);
    GreelAudioProcessorEditor editor (machine);
    editor.stopTimer();
    for (int i = 0; i < 4; ++i)
        logHit (machine, 3, 100, false);
    tick (editor);
    EXPECT_EQ (editor.ripples.size(), 4u);
    EXPECT_EQ (editor.hitLogRead, machine.hitLogCount.load());
}

TEST (EditorTimer, ARippleLivesAboutHalfASecond)
{
    Rig rig;
    logHit (rig.machine, 0, 100, false);
    // After 19 ticks the age is 0.475. Two more ticks make it 0.525, past half a second, so that
    // ripple is dropped while the second one is only 0.05 old.
    tick (rig.editor, 19);
    ASSERT_EQ (rig.editor.ripples.size(), 1u);
    EXPECT_NEAR (rig.editor.ripples[0].age, 0.475f, 1.0e-5f);
    logHit (rig.machine, 5, 100, false);
    tick (rig.editor, 2);
    ASSERT_EQ (rig.editor.ripples.size(), 1u) << "the first one has gone, the younger stays";
    EXPECT_EQ (rig.editor.ripples[0].track, 5);
}

TEST (EditorTimer, TheRunningTimerTurnsHitsIntoRipples)
{
    GreelAudioProcessor machine;
    GreelAudioProcessorEditor editor (machine);
    logHit (machine, 6, 100, true);
    // Pumps the message loop for up to 1000 ms, so the real timer gets to run.
    EXPECT_TRUE (pumpUntil ([&] { return ! editor.ripples.empty(); }, 1000));
}
