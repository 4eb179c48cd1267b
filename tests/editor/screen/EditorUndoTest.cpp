// Every edit the screen makes to the pattern comes back with the undo keys, as one step.
#include "ScreenRig.h"

#include "tests/support/GridText.h"

#include <gtest/gtest.h>

#include <functional>

using namespace screen;
using greeltest::gridText;

namespace
{
// Undo is command+z. Redo is command+shift+Z or command+y.
const auto command = juce::ModifierKeys::commandModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
const juce::KeyPress undoKey ('z', command, 0);
const juce::KeyPress redoShiftKey ('Z', command | shift, 0);
const juce::KeyPress redoYKey ('y', command, 0);

juce::Point<float> wholePixel (juce::Point<float> p)
{
    return p.toInt().toFloat();
}

// The default beat with effects on some of its hits, planted before any history.
void plantBeatWithEffects (greel::Pattern& pattern)
{
    pattern.setEffect (0, 4, 5);  // kick, step 5: flam
    pattern.setEffect (2, 6, 7);  // hat, step 7: short
    pattern.setEffect (2, 10, 3); // hat, step 11: ratchet x4
}
} // namespace

TEST (EditorUndo, EachEditIsOneStepThatUndoesAndRedoesOverTheWholeGrid)
{
    using Gesture = std::function<void (Rig&)>;
    const auto clearButton = juce::Point<float> (250.0f, 20.0f);
    struct Case
    {
        const char* name;
        Gesture edit;
        Gesture setUp = nullptr; // made before the history starts
    };
    // Each case is one gesture. The stroke and the multi-move drag touch the grid many times but
    // must leave a single undo step.
    const Case cases[] = {
        { "plant", [] (Rig& r) { r.click (cellCentre (1, 5)); } },
        { "remove", [] (Rig& r) { r.click (cellCentre (0, 4)); } }, // takes its flam too
        { "velocity drag",
          [] (Rig& r)
          {
              const auto at = wholePixel (cellCentre (2, 6));
              r.press (at);
              // The moves pass the 4-pixel threshold and then swing back below the start point.
              for (float up : { 2.0f, 6.0f, 12.0f, 9.0f, -20.0f, -7.0f })
                  r.dragTo (at - juce::Point<float> (0.0f, up));
              // The release is 7 pixels below the press, so the hat's 80 becomes 80 + int(−11.2) =
              // 69.
              r.release (at - juce::Point<float> (0.0f, -7.0f));
          } },
        { "stroke along a row",
          [] (Rig& r)
          {
              r.press (cellCentre (4, 0));
              for (int s = 1; s <= 9; ++s)
                  r.dragTo (cellCentre (4, s));
              r.release (cellCentre (4, 9));
          } },
        { "effect menu on an empty cell", [] (Rig& r) { r.editor.applyFxChoice (6, 3, 105); } },
        { "effect menu on a hit", [] (Rig& r) { r.editor.applyFxChoice (2, 10, 100); } },
        { "effect menu removes", [] (Rig& r) { r.editor.applyFxChoice (2, 6, 200); } },
        { "track clear", [] (Rig& r) { r.click ({ 740.0f, rowCentreY (2) }); } },
        { "CLEAR", [clearButton] (Rig& r) { r.click (clearButton); } },
        { "CLASSIC", [] (Rig& r) { r.click ({ 300.0f, 20.0f }); },
          [clearButton] (Rig& r)
          {
              r.click (clearButton);
              r.editor.applyFxChoice (7, 15, 108);
          } },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        plantBeatWithEffects (rig.machine.pattern);
        if (c.setUp != nullptr)
        {
            c.setUp (rig);
            rig.machine.history.clear();
        }
        // The whole grid is compared as text, so an undo must restore every cell and effect, not
        // just the one touched.
        const auto before = gridText (rig.machine.pattern);
        c.edit (rig);
        const auto after = gridText (rig.machine.pattern);
        ASSERT_NE (after, before) << c.name << " changed nothing";
        EXPECT_EQ (rig.machine.history.undoSteps(), 1u) << c.name;

        // keyPressed returns true when the editor takes the key.
        EXPECT_TRUE (rig.editor.keyPressed (undoKey));
        EXPECT_EQ (gridText (rig.machine.pattern), before) << c.name << " undone";
        EXPECT_TRUE (rig.editor.keyPressed (redoShiftKey));
        EXPECT_EQ (gridText (rig.machine.pattern), after) << c.name << " redone";
        // Undo once more, then redo with command+y, to check the second redo key.
        EXPECT_TRUE (rig.editor.keyPressed (undoKey));
        EXPECT_TRUE (rig.editor.keyPressed (redoYKey));
        EXPECT_EQ (gridText (rig.machine.pattern), after) << c.name << " redone with Y";
    }
}

TEST (EditorUndo, OnlyTheCommandKeysUndoAndRedo)
{
    struct Case
    {
        juce::KeyPress key;
        int velocityAfter; // of a hit planted at 100 on an empty cell, then undone once
    };
    const auto alt = juce::ModifierKeys::altModifier;
    // Only command+shift+Z and command+y redo. Each other combination must be ignored and leave
    // the undone hit at 0.
    const Case cases[] = {
        { redoShiftKey, 100 },
        { redoYKey, 100 },
        { juce::KeyPress ('y', command | shift, 0), 0 },
        { juce::KeyPress ('z', 0, 0), 0 },
        { juce::KeyPress ('Z', shift, 0), 0 },
        { juce::KeyPress ('z', command | alt, 0), 0 },
        { juce::KeyPress ('x', command, 0), 0 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.click (cellCentre (1, 5));
        // A bare z is not taken, and the hit stays in place.
        EXPECT_FALSE (rig.editor.keyPressed (juce::KeyPress ('z', 0, 0)));
        EXPECT_EQ (rig.cell (1, 5), 100) << "a bare z undoes nothing";
        ASSERT_TRUE (rig.editor.keyPressed (undoKey));
        ASSERT_EQ (rig.cell (1, 5), 0);
        // A key is taken exactly when it redoes.
        EXPECT_EQ (rig.editor.keyPressed (c.key), c.velocityAfter != 0) << c.key.getTextDescription();
        EXPECT_EQ (rig.cell (1, 5), c.velocityAfter) << c.key.getTextDescription();
    }
}

TEST (EditorUndo, PressesThatEditNothingLeaveTheRedoSide)
{
    Rig rig;
    rig.click (cellCentre (1, 5));
    rig.editor.keyPressed (undoKey);
    // None of these gestures changes the grid, so none of them may drop the step waiting to be
    // redone.
    rig.editor.applyFxChoice (1, 5, 0);                  // menu dismissed
    rig.click ({ 740.0f, rowCentreY (6) });              // clearing an empty track
    rig.press (wholePixel (cellCentre (0, 0)));          // a wobble on a hit, then back:
    rig.dragTo (wholePixel (cellCentre (0, 0)) - juce::Point<float> (0.0f, 10.0f));
    rig.dragTo (wholePixel (cellCentre (0, 0)));         // the velocity ends where it began
    rig.release (wholePixel (cellCentre (0, 0)));
    EXPECT_EQ (rig.cell (0, 0), 112);
    EXPECT_TRUE (rig.editor.keyPressed (redoYKey));
    EXPECT_EQ (rig.cell (1, 5), 100);

    // A real edit after an undo does drop it.
    rig.editor.keyPressed (undoKey);
    // A real edit clears the redo side, so command+y then restores nothing.
    rig.click (cellCentre (3, 3));
    EXPECT_TRUE (rig.editor.keyPressed (redoYKey)) << "the key is taken even with nothing to redo";
    EXPECT_EQ (rig.cell (1, 5), 0);
    EXPECT_EQ (rig.cell (3, 3), 100);
}

TEST (EditorUndo, TheHistoryOutlivesTheEditorAndAGestureCutShortByClosingIsAnEdit)
{
    GreelAudioProcessor machine;
    const auto before = gridText (machine.pattern);
    {
        EditorOver first (machine);
        first.click (cellCentre (1, 5));
        first.press (cellCentre (4, 0)); // a stroke still under way when the editor closes
        first.dragTo (cellCentre (4, 1));
    }
    const auto afterBoth = gridText (machine.pattern);
    ASSERT_EQ (machine.pattern.cell (4, 1), 100);

    EditorOver second (machine);
    // The first undo takes back the stroke alone, and the click's hit stays.
    EXPECT_TRUE (second.editor.keyPressed (undoKey));
    EXPECT_EQ (machine.pattern.cell (4, 0), 0);
    EXPECT_EQ (machine.pattern.cell (4, 1), 0);
    EXPECT_EQ (machine.pattern.cell (1, 5), 100);
    EXPECT_TRUE (second.editor.keyPressed (undoKey));
    EXPECT_EQ (gridText (machine.pattern), before);
    // Two redos replay the click and then the stroke.
    EXPECT_TRUE (second.editor.keyPressed (redoYKey));
    EXPECT_TRUE (second.editor.keyPressed (redoYKey));
    EXPECT_EQ (gridText (machine.pattern), afterBoth);
}
