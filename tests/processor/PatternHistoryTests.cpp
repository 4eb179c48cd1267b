// The pattern's undo history on its own and with the processor's state calls.
#include "processor/PluginProcessor.h"
#include "tests/support/GridText.h"

#include <gtest/gtest.h>

using greeltest::gridText;

namespace
{
// Edit number n writes cell n % 128 with a velocity that differs from every earlier one there.
void numberedEdit (greel::PatternHistory& history, greel::Pattern& pattern, int n)
{
    // Each call is one open-and-close edit, so one call makes at most one undo step.
    const greel::PatternHistory::Scope edit (history);
    // Cell n % 128 is revisited every 128 edits, and each pass adds 7 while n % 5 adds at most 4,
    // so the value never repeats there and is never 0: n = 3 writes 4, n = 131 writes 9, n = 259
    // writes 19.
    pattern.cells[n % 128].store (1 + n / 128 * 7 + n % 5);
}
} // namespace

TEST (PatternHistory, AStepKeepsOnlyWhatItsEditChangedAndEmptyEditsAreNoSteps)
{
    greel::Pattern pattern;
    greel::PatternHistory history (pattern);

    history.beginEdit();
    // Cell (3,8) is set and then cleared within the same edit, so only the cell and effect at
    // (3,7) are stored: two changes.
    pattern.setCell (3, 7, 90);
    pattern.setEffect (3, 7, 4);
    pattern.setCell (3, 8, 90);
    pattern.setCell (3, 8, 0); // back as it was: not a change
    history.endEdit();
    EXPECT_EQ (history.undoSteps(), 1u);
    EXPECT_EQ (history.storedChanges(), 2u);

    // This edit sets (0,0) and then clears it, so its net difference is empty and no step is
    // pushed; the empty Scope below is no step either.
    history.beginEdit();
    pattern.setCell (0, 0, 5);
    pattern.setCell (0, 0, 0);
    history.endEdit();
    { const greel::PatternHistory::Scope nothing (history); }
    EXPECT_EQ (history.undoSteps(), 1u) << "an edit that changed nothing is no step";

    // Ending twice, or without beginning, records nothing more.
    history.endEdit();
    EXPECT_EQ (history.undoSteps(), 1u);
    EXPECT_EQ (history.storedChanges(), 2u);
}

TEST (PatternHistory, UndoAndRedoWalkBackAndForthAndANewEditDropsTheRedoSide)
{
    greel::Pattern pattern;
    greel::PatternHistory history (pattern);
    // grids[n] holds the grid after edit n and grids[0] the empty start; each loop pass is one
    // step.
    std::string grids[4] = { gridText (pattern) };
    for (int n = 1; n <= 3; ++n)
    {
        const greel::PatternHistory::Scope edit (history);
        pattern.setCell (n, n, 10 * n);
        pattern.setEffect (n, n, n);
        grids[n] = gridText (pattern);
    }

    // Two undos from grids[3] reach grids[1]; one redo returns to grids[2] and leaves edit 3 as
    // the single redo step.
    ASSERT_TRUE (history.undo());
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (gridText (pattern), grids[1]);
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (gridText (pattern), grids[2]);
    EXPECT_EQ (history.redoSteps(), 1u);

    // A new edit after an undo: the undone third edit can no longer come back.
    {
        const greel::PatternHistory::Scope edit (history);
        pattern.setCell (7, 15, 127);
    }
    const auto afterNewEdit = gridText (pattern);
    EXPECT_EQ (history.redoSteps(), 0u);
    EXPECT_FALSE (history.redo());
    EXPECT_EQ (gridText (pattern), afterNewEdit);

    // The history now holds edits 1, 2 and the new one: three undos reach the empty grid, and a
    // fourth returns false without touching the pattern.
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (gridText (pattern), grids[2]);
    ASSERT_TRUE (history.undo());
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (gridText (pattern), grids[0]);
    EXPECT_FALSE (history.undo());
    EXPECT_EQ (gridText (pattern), grids[0]);
}

TEST (PatternHistory, UndoEndsAnEditStillOpen)
{
    greel::Pattern pattern;
    greel::PatternHistory history (pattern);
    const auto before = gridText (pattern);
    history.beginEdit();
    pattern.setCell (2, 2, 60);
    // The undo first closes the open edit, recording the setCell as a step, then undoes it; the
    // redo brings the 60 back.
    EXPECT_TRUE (history.undo());
    EXPECT_EQ (gridText (pattern), before);
    EXPECT_TRUE (history.redo());
    EXPECT_EQ (pattern.cell (2, 2), 60);
}

TEST (PatternHistory, KeepsTheLastHundredStepsAndNoMore)
{
    greel::Pattern pattern;
    greel::PatternHistory history (pattern);
    // 350 edits exceed the hundred-step limit, so the oldest 250 are dropped; 350 also wraps the
    // 128 cells twice, so later edits revisit cells.
    constexpr int edits = 350;
    std::string grids[edits + 1] = { gridText (pattern) };
    for (int n = 1; n <= edits; ++n)
    {
        numberedEdit (history, pattern, n);
        grids[n] = gridText (pattern);
    }
    EXPECT_EQ (history.undoSteps(), 100u);
    EXPECT_EQ (history.storedChanges(), 100u) << "one cell per edit";

    // Undo walks back from grids[349] to grids[250]: 100 steps. The 101st fails and leaves
    // grids[250], not the empty grid.
    for (int n = edits - 1; n >= edits - 100; --n)
    {
        ASSERT_TRUE (history.undo()) << n;
        ASSERT_EQ (gridText (pattern), grids[n]) << n;
    }
    EXPECT_FALSE (history.undo());
    EXPECT_EQ (gridText (pattern), grids[edits - 100]);
    EXPECT_EQ (history.redoSteps(), 100u);

    // Whole-grid edits: still a hundred steps, each no bigger than the grid.
    for (int n = 0; n < 130; ++n)
    {
        // The first of these 130 edits drops the 100 redo steps. Values alternate 1 and 2 with the
        // parity of n + i, so each edit flips all 128 cells and 128 effects: 256 changes per step,
        // 100 × 256 kept.
        const greel::PatternHistory::Scope edit (history);
        for (int i = 0; i < 128; ++i)
        {
            pattern.cells[i].store (1 + (n + i) % 2);
            pattern.effects[i].store (1 + (n + i) % 2);
        }
    }
    EXPECT_EQ (history.undoSteps(), 100u);
    EXPECT_EQ (history.redoSteps(), 0u);
    EXPECT_EQ (history.storedChanges(), 100u * 256u);
}

TEST (PatternHistory, RestoringAStateClearsItAndABadBlockDoesNot)
{
    GreelAudioProcessor machine;
    juce::MemoryBlock saved;
    machine.getStateInformation (saved);

    auto edit = [&machine] (int track)
    {
        const greel::PatternHistory::Scope scope (machine.history);
        machine.pattern.setCell (track, 9, 33);
    };
    edit (5);
    edit (6);
    ASSERT_TRUE (machine.history.undo());
    ASSERT_EQ (machine.history.undoSteps(), 1u);

    const char garbage[] = "not a state block at all";
    // The rejected block leaves the one undo step (track 5) and the one redo step (track 6) from
    // before.
    machine.setStateInformation (garbage, (int) sizeof (garbage));
    EXPECT_EQ (machine.history.undoSteps(), 1u);
    EXPECT_EQ (machine.history.redoSteps(), 1u);

    edit (7);
    machine.history.beginEdit(); // a gesture under way when the host restores
    machine.pattern.setCell (7, 10, 44);
    // The restore happens while an edit is open; the endEdit that follows must not turn it into a
    // step, so both sides stay empty and the grid stays as restored.
    machine.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restored = gridText (machine.pattern);
    machine.history.endEdit();
    EXPECT_EQ (machine.history.undoSteps(), 0u);
    EXPECT_EQ (machine.history.redoSteps(), 0u);
    EXPECT_FALSE (machine.history.undo());
    EXPECT_FALSE (machine.history.redo());
    EXPECT_EQ (gridText (machine.pattern), restored);
    // The saved state was taken before edit(5), so track 5 step 9 is empty again.
    EXPECT_EQ (machine.pattern.cell (5, 9), 0);
}

TEST (PatternHistory, IsNotPartOfTheSavedState)
{
    GreelAudioProcessor fresh, edited;
    for (int n = 0; n < 5; ++n)
    {
        const greel::PatternHistory::Scope edit (edited.history);
        edited.pattern.setCell (n, n, 50 + n);
    }
    // Net effect: five edits, two undos, one redo and four undos leave none applied, so the
    // pattern is empty again and only the history differs from the fresh machine.
    edited.history.undo();
    edited.history.undo();
    edited.history.redo();
    for (int n = 0; n < 4; ++n)
        edited.history.undo();

    juce::MemoryBlock a, b;
    fresh.getStateInformation (a);
    edited.getStateInformation (b);
    EXPECT_TRUE (a == b) << "an edited-then-undone machine saves the bytes of a fresh one";
}
