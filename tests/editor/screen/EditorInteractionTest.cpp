// Mouse gestures on the machine's screen, fed to the editor as events.
#include "ScreenRig.h"

#include <gtest/gtest.h>

using namespace screen;

namespace
{
// Snare, step 5: empty in the default beat.
constexpr int row = 1, step = 5;

// Gestures measure whole pixels; a press on a half pixel would round.
juce::Point<float> wholePixel (juce::Point<float> p)
{
    // Snaps the point to whole pixels, so that a press and a later drag differ by exactly the
    // distance a case lists and no half pixel shifts the measured movement.
    return p.toInt().toFloat();
}
} // namespace

TEST (EditorClicks, ClickPlantsAtHundredAndASecondClickRemovesHitAndEffect)
{
    // A fresh rig holds the default beat, so the snare cell under test starts empty.
    Rig rig;
    ASSERT_EQ (rig.cell (row, step), 0);

    // A left click on an empty cell plants velocity 100 and also makes that cell's row the
    // selected track.
    rig.click (cellCentre (row, step));
    EXPECT_EQ (rig.cell (row, step), 100);
    EXPECT_EQ (rig.editor.selectedTrack, row);
    EXPECT_EQ (rig.editor.dragMode, 0);

    // The hit gets an effect code, so the second click can show that removing a hit clears its
    // effect as well.
    rig.machine.pattern.setEffect (row, step, 6);
    // The 5-pixel offset still lands in the same cell; with no movement between press and release,
    // the gesture is a click, and a click on a planted hit removes it.
    rig.click (cellCentre (row, step) + juce::Point<float> (5.0f, 5.0f));
    EXPECT_EQ (rig.cell (row, step), 0);
    EXPECT_EQ (rig.code (row, step), 0);
}

TEST (EditorClicks, DraggingAPlantedHitSetsItsVelocityOnceMovedFourPixels)
{
    // Drag distance (positive is up) -> velocity of a hit planted at 100.
    struct Case
    {
        float up;
        int velocity;
    };
    // Each pixel up adds 1.6 to the velocity, cut to an int, and the result clamps to 8..127. The
    // floor of 8 means a drag down never empties the cell.
    const Case cases[] = {
        { 20.0f, 127 },  // 100 + 32, clamped
        { -100.0f, 8 },  // 100 - 160, clamped
        { 10.0f, 116 },  // 100 + int (16)
        { -5.0f, 92 },   // 100 + int (-8)
        { 4.0f, 106 },   // exactly the threshold: 100 + int (6.4)
    };
    for (const auto& c : cases)
    {
        // Each case starts from a fresh rig, so one drag cannot carry over into the next.
        Rig rig;
        rig.machine.pattern.setCell (row, step, 100);
        rig.machine.pattern.setEffect (row, step, 4);
        const auto at = wholePixel (cellCentre (row, step));
        rig.press (at);
        // Screen y grows downward, so subtracting a positive distance moves the pointer up.
        rig.dragTo (at - juce::Point<float> (0.0f, c.up));
        rig.release (at - juce::Point<float> (0.0f, c.up));
        EXPECT_EQ (rig.cell (row, step), c.velocity) << "drag " << c.up;
        EXPECT_EQ (rig.code (row, step), 4) << "a weighted hit keeps its effect";
    }
}

TEST (EditorClicks, ASmallWobbleOnAPlantedHitIsStillAClickThatRemovesIt)
{
    Rig rig;
    rig.machine.pattern.setCell (row, step, 90);
    const auto at = wholePixel (cellCentre (row, step));
    rig.press (at);
    // Three pixels is under the 4-pixel threshold, so the velocity must not change yet.
    rig.dragTo (at - juce::Point<float> (0.0f, 3.0f));
    EXPECT_EQ (rig.cell (row, step), 90);
    // The drag never crossed the threshold, so the release still counts as a click and removes the
    // hit.
    rig.release (at);
    EXPECT_EQ (rig.cell (row, step), 0);
}

TEST (EditorClicks, DragFromAnEmptyCellPlantsEmptyCellsOfThatRowOnly)
{
    Rig rig; // Hat row (2) has 80 on steps 2, 6, 10 and 14
    // The press on an empty cell starts a planting stroke, and the stroke keeps to the row it
    // began on.
    rig.press (cellCentre (2, 0));
    for (int s = 1; s <= 7; ++s)
        rig.dragTo (cellCentre (2, s));
    // Passing over row 3 plants nothing there, because the stroke stays on row 2.
    rig.dragTo (cellCentre (3, 8)); // wanders into the next row
    rig.dragTo (cellCentre (2, 8) + juce::Point<float> (0.0f, -40.0f));
    rig.release (cellCentre (3, 8));

    // Steps 0 to 7 become 100, except 2 and 6, which keep their existing 80. From step 8 on, row 2
    // is unchanged, because the pointer was never on row 2 there.
    const int expected[16] = { 100, 100, 80, 100, 100, 100, 80, 100, 0, 0, 80, 0, 0, 0, 80, 0 };
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (rig.cell (2, s), expected[s]) << "hat step " << s;
    EXPECT_EQ (rig.cell (3, 8), 0);
    EXPECT_EQ (rig.cell (1, 8), 0);
}

TEST (EditorEffects, MenuOffersTheEffectsWithTheCurrentOneTickedAndOnlyUsefulExtras)
{
    Rig rig;
    // Flattens the menu to one string. Section headers go in brackets, separators become "--", and
    // each item becomes its id, a star if ticked, and its text, all joined by "|".
    auto items = [&rig] (int r, int s)
    {
        juce::StringArray texts;
        const auto menu = rig.editor.buildFxMenu (r, s);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSectionHeader)
                texts.add ("[" + item.text + "]");
            else if (item.isSeparator)
                texts.add ("--");
            else
                texts.add (juce::String (item.itemID) + (item.isTicked ? "*" : "") + " " + item.text);
        }
        return texts.joinIntoString ("|");
    };

    // The header names the track and the step counted from 1 (index 4 shows as 5). The ids for
    // effects run from 101 to 109. With no effect on the cell nothing is ticked, and "plain hit"
    // is left out.
    EXPECT_EQ (items (1, 4), "[SNARE  -  step 5]|101 ratchet x2|102 ratchet x3|103 ratchet x4|104 roll|105 flam|"
                             "106 glitch|107 short|108 pitch up|109 pitch down|--|200 remove the hit");

    // Effect code 6 ticks id 106, so an effect item's id is 100 plus its code. Once an effect is
    // set, "plain hit" (100) appears so the effect can be dropped.
    rig.machine.pattern.setEffect (1, 4, 6);
    EXPECT_EQ (items (1, 4), "[SNARE  -  step 5]|101 ratchet x2|102 ratchet x3|103 ratchet x4|104 roll|105 flam|"
                             "106* glitch|107 short|108 pitch up|109 pitch down|--|100 plain hit|200 remove the hit");

    // For this cell the separator is followed by no extra item at all.
    EXPECT_EQ (items (7, 15), "[PERC  -  step 16]|101 ratchet x2|102 ratchet x3|103 ratchet x4|104 roll|105 flam|"
                              "106 glitch|107 short|108 pitch up|109 pitch down|--");
}

TEST (EditorEffects, MenuResultsChangeTheCellTheMenuOpenedOn)
{
    struct Case
    {
        int velocity, codeBefore, id, velocityAfter, codeAfter;
    };
    // Each case gives the velocity and effect before, the chosen id, then the velocity and effect
    // expected after. An effect id stores id − 100 and plants 100 only on an empty cell. Id 0
    // leaves the cell as it was.
    const Case cases[] = {
        { 0, 0, 105, 100, 5 },  // "flam" on an empty cell plants it
        { 64, 6, 100, 64, 0 },  // "plain hit" keeps the velocity
        { 64, 6, 200, 0, 0 },   // "remove the hit"
        { 64, 6, 0, 64, 6 },    // dismissed
        { 30, 0, 109, 30, 9 },  // "pitch down" keeps a planted velocity
        { 0, 0, 101, 100, 1 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.machine.pattern.setCell (row, step, c.velocity);
        rig.machine.pattern.setEffect (row, step, c.codeBefore);
        // Calls the menu's result handler directly, so no popup needs to be shown or answered.
        rig.editor.applyFxChoice (row, step, c.id);
        EXPECT_EQ (rig.cell (row, step), c.velocityAfter) << "id " << c.id;
        EXPECT_EQ (rig.code (row, step), c.codeAfter) << "id " << c.id;
    }
}

TEST (EditorEffects, RightClickOnACellOpensTheMenuAndPlantsNothing)
{
    Rig rig;
    // A right click on a cell opens the effect menu rather than planting, but it still selects the
    // row.
    rig.click (cellCentre (4, 9), right);
    EXPECT_EQ (rig.cell (4, 9), 0);
    EXPECT_EQ (rig.editor.selectedTrack, 4);
    // The menu comes up through the message loop, so the loop is pumped until a modal component
    // exists.
    EXPECT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    // The menu is closed and the loop pumped until no modal remains, so no menu outlives the test,
    // and closing the menu must plant nothing either.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
    EXPECT_EQ (rig.cell (4, 9), 0);
}

TEST (EditorTransport, RateBoxStepsForwardAndPopUpClicksStepBack)
{
    struct Case
    {
        int from;
        juce::ModifierKeys mods;
        int to;
    };
    // A left click steps the rate forward and wraps from 4 to 0. A right click steps it back and
    // wraps from 0 to 4, so the rate cycles through the five values 0..4.
    const Case cases[] = {
        { 0, left, 1 }, { 3, left, 4 }, { 4, left, 0 }, { 0, right, 4 }, { 2, right, 1 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.set ("rate", (float) c.from);
        // The point (200, 432) is inside the rate box, in the editor's own coordinates.
        rig.click ({ 200.0f, 432.0f }, c.mods);
        // Rounding absorbs the float error left by converting to 0..1 and back.
        EXPECT_EQ (juce::roundToInt (rig.param ("rate")), c.to) << "from " << c.from;
    }
}

TEST (EditorTransport, ClickOnTheTempoBoxTogglesSync)
{
    Rig rig;
    // Sync is on in a fresh machine.
    ASSERT_GT (rig.param ("sync"), 0.5f);
    // A press and release without movement is a click, and a click on the tempo box flips sync.
    rig.click ({ 130.0f, 430.0f });
    EXPECT_LT (rig.param ("sync"), 0.5f);
    rig.click ({ 130.0f, 430.0f });
    EXPECT_GT (rig.param ("sync"), 0.5f);
}

TEST (EditorTransport, DraggingTheTempoBoxInFreeModeSetsTheTempoWithinItsRange)
{
    struct Case
    {
        float startBpm, up, bpm;
    };
    // Each pixel up adds 0.8 BPM: 100 + 50 × 0.8 = 140, and 100 − 25 × 0.8 = 80. The tempo clamps
    // to 40..220, so 200 + 80 gives 220 and 60 − 80 gives 40.
    const Case cases[] = {
        { 100.0f, 50.0f, 140.0f }, { 100.0f, -25.0f, 80.0f }, { 200.0f, 100.0f, 220.0f }, { 60.0f, -100.0f, 40.0f },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.set ("sync", 0.0f);
        // The shown sync flag is cleared as well as the parameter. The next test shows that a drag
        // changes nothing while the flag is set.
        rig.machine.shownSync.store (false);
        rig.set ("tempo", c.startBpm);
        const juce::Point<float> at (130.0f, 430.0f);
        rig.press (at);
        rig.dragTo (at - juce::Point<float> (0.0f, c.up));
        rig.release (at - juce::Point<float> (0.0f, c.up));
        EXPECT_NEAR (rig.param ("tempo"), c.bpm, 0.051f) << "from " << c.startBpm << " by " << c.up;
        EXPECT_LT (rig.param ("sync"), 0.5f) << "a drag is not a click";
    }
}

TEST (EditorTransport, DraggingTheTempoBoxWhileSyncedChangesNothing)
{
    Rig rig;
    // Only the shown flag is set here. The sync parameter is still on from the fresh machine, and
    // the drag must leave it on.
    rig.machine.shownSync.store (true);
    const juce::Point<float> at (130.0f, 430.0f);
    rig.press (at);
    rig.dragTo (at - juce::Point<float> (0.0f, 50.0f));
    rig.release (at - juce::Point<float> (0.0f, 50.0f));
    // 100 is the tempo a fresh machine starts with, so it is unchanged.
    EXPECT_FLOAT_EQ (rig.param ("tempo"), 100.0f);
    EXPECT_GT (rig.param ("sync"), 0.5f);
}

TEST (EditorTransport, PlayButtonFollowsItsThreeBranches)
{
    struct Case
    {
        const char* what;
        bool pattern, run;
        int shownStep;
        bool hostPlaying, synced;
        bool patternAfter, runAfter;
    };
    // With the pattern off, the button turns the pattern on, and starts the run only when no step
    // is shown. With the pattern on, a host that is playing while synced stops the pattern. Any
    // other state toggles the run.
    const Case cases[] = {
        { "pattern off, stopped: turn on and run", false, false, -1, false, true, true, true },
        { "pattern off, clock running: only turn on", false, false, 3, true, true, true, false },
        { "pattern on, host plays synced: stop the pattern", true, false, 3, true, true, false, false },
        { "pattern on, free clock running: stop", true, true, 3, false, false, true, false },
        { "pattern on, stopped: run", true, false, -1, false, true, true, true },
        { "pattern on, host plays but free: toggle run", true, true, 3, true, false, true, false },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.set ("pattern", c.pattern ? 1.0f : 0.0f);
        rig.set ("run", c.run ? 1.0f : 0.0f);
        // These are the values the processor publishes for the screen, stored directly instead of
        // being produced by playing audio.
        rig.machine.shownStep.store (c.shownStep);
        rig.machine.shownHostPlaying.store (c.hostPlaying);
        rig.machine.shownSync.store (c.synced);
        rig.click ({ 62.0f + 10.0f, 432.0f + 10.0f }); // 14.1 from the centre: inside
        EXPECT_EQ (rig.param ("pattern") > 0.5f, c.patternAfter) << c.what;
        EXPECT_EQ (rig.param ("run") > 0.5f, c.runAfter) << c.what;
    }
}

TEST (EditorVoice, SteppingWrapsAndReachesYourSoundOnlyWithASound)
{
    struct Case
    {
        const char* sound; // "none", "own" or "legacy"
        int from, direction, to;
    };
    // With no sound, voices 0..5 wrap around. Either the track's own sample or a legacy kit
    // assignment adds voice 6 to the cycle.
    const Case cases[] = {
        { "none", 5, 1, 0 }, { "none", 0, -1, 5 }, { "none", 2, 1, 3 },
        { "own", 5, 1, 6 }, { "own", 6, 1, 0 }, { "own", 0, -1, 6 },
        { "legacy", 5, 1, 6 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        // stepVoice acts on the selected track, so track 4 is selected to match voice4.
        rig.editor.selectedTrack = 4;
        const juce::String sound (c.sound);
        if (sound == "own")
            rig.machine.installTrackSample (4, std::vector<float> (2000, 0.5f), 44100.0, "tick", {}, {});
        if (sound == "legacy")
        {
            auto kit = std::make_shared<greel::Kit>();
            // Assigning track 4 in a legacy kit also counts as having a sound.
            kit->assigned[4] = 0;
            rig.machine.legacyKit = kit;
        }
        rig.set ("voice4", (float) c.from);
        rig.editor.stepVoice (c.direction);
        EXPECT_EQ (juce::roundToInt (rig.param ("voice4")), c.to) << c.sound << " from " << c.from;
    }
}

TEST (EditorVoice, VoiceBoxHalvesAndWheelStepTheSelectedTrack)
{
    Rig rig;
    rig.click (cellCentre (6, 0) + juce::Point<float> (10.0f, 0.0f)); // select RIM
    rig.set ("voice6", 2.0f);

    // The left half of the voice box steps down, from 2 to 1.
    rig.click ({ 260.0f, 440.0f });
    EXPECT_EQ (juce::roundToInt (rig.param ("voice6")), 1);
    // Two clicks on the right half step up twice, from 1 to 3.
    rig.click ({ 290.0f, 440.0f });
    rig.click ({ 290.0f, 440.0f });
    EXPECT_EQ (juce::roundToInt (rig.param ("voice6")), 3);

    // Zeroing the struct leaves every other wheel field at zero, so only deltaY matters.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    // A positive deltaY over the box steps up by one voice.
    rig.editor.mouseWheelMove (rig.event ({ 270.0f, 430.0f }), wheel);
    EXPECT_EQ (juce::roundToInt (rig.param ("voice6")), 4);
    wheel.deltaY = -0.005f; // too small to count
    rig.editor.mouseWheelMove (rig.event ({ 270.0f, 430.0f }), wheel);
    EXPECT_EQ (juce::roundToInt (rig.param ("voice6")), 4);
    wheel.deltaY = -0.5f;
    rig.editor.mouseWheelMove (rig.event ({ 400.0f, 430.0f }), wheel); // outside the box
    EXPECT_EQ (juce::roundToInt (rig.param ("voice6")), 4);
}

TEST (EditorVoice, TheCrossClearsTheSelectedTracksOwnSound)
{
    Rig rig;
    // Track 0 gets its own sound and voice 6. The cross acts on the selected track, and track 0 is
    // the one selected in a fresh editor.
    rig.machine.installTrackSample (0, std::vector<float> (2000, 0.5f), 44100.0, "boom", {}, {});
    rig.set ("voice0", 6.0f);
    rig.click ({ 304.0f, 418.0f });
    EXPECT_EQ (rig.machine.trackKits[0], nullptr);
    EXPECT_EQ (juce::roundToInt (rig.param ("voice0")), 1) << "back to the kick's default, 909";

    rig.set ("voice0", 3.0f);
    rig.click ({ 304.0f, 418.0f }); // without a sound this is the voice box's right half
    // So the voice steps up, from 3 to 4.
    EXPECT_EQ (juce::roundToInt (rig.param ("voice0")), 4);
}

TEST (EditorTracks, MuteSoloAndClearButtonsActOnTheirRow)
{
    Rig rig;
    rig.machine.pattern.setEffect (2, 6, 3);

    // The mute column is at x 688, and the 5-pixel offset still hits row 3's button. A second
    // click toggles mute back off.
    rig.click ({ 688.0f + 5.0f, rowCentreY (3) + 5.0f });
    EXPECT_GT (rig.param ("mute3"), 0.5f);
    rig.click ({ 688.0f, rowCentreY (3) });
    EXPECT_LT (rig.param ("mute3"), 0.5f);

    // The solo column is at x 714.
    rig.click ({ 714.0f, rowCentreY (5) - 6.0f });
    EXPECT_GT (rig.param ("solo5"), 0.5f);

    // The clear column at x 740 zeroes row 2's velocities and effects, including the effect set
    // above.
    rig.click ({ 740.0f, rowCentreY (2) + 3.0f });
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_EQ (rig.cell (2, s), 0);
        EXPECT_EQ (rig.code (2, s), 0);
    }
    EXPECT_EQ (rig.cell (0, 0), 112) << "other rows untouched";
}

TEST (EditorTracks, GlyphClickSelectsAndAModifiedClickMutes)
{
    Rig rig;
    // A left click on a glyph selects the track and points the three pads at its tune, level and
    // pan parameters. The third pad has no y parameter.
    rig.click ({ 62.0f + 20.0f, rowCentreY (5) + 15.0f });
    EXPECT_EQ (rig.editor.selectedTrack, 5);
    EXPECT_EQ (rig.editor.trackPads[0]->xParam, rig.machine.apvts.getParameter ("tune5"));
    EXPECT_EQ (rig.editor.trackPads[1]->yParam, rig.machine.apvts.getParameter ("lvl5"));
    EXPECT_EQ (rig.editor.trackPads[2]->xParam, rig.machine.apvts.getParameter ("pan5"));
    EXPECT_EQ (rig.editor.trackPads[2]->yParam, nullptr);

    // A right click on a glyph mutes its track and leaves the selection where it was.
    rig.click ({ 62.0f, rowCentreY (7) }, right);
    EXPECT_GT (rig.param ("mute7"), 0.5f);
    EXPECT_EQ (rig.editor.selectedTrack, 5);
    // A left click with alt held acts the same way, so it toggles the mute back off.
    rig.click ({ 62.0f, rowCentreY (7) },
               juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    EXPECT_LT (rig.param ("mute7"), 0.5f);
}

TEST (EditorTracks, ClearClassicAndFileButtons)
{
    Rig rig;
    rig.machine.pattern.setEffect (0, 4, 2);
    // CLEAR empties the pattern: all 128 cells and all 128 effects, 8 rows × 16 steps.
    rig.click ({ 250.0f, 20.0f });
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_EQ (rig.machine.pattern.cells[i].load(), 0);
        ASSERT_EQ (rig.machine.pattern.effects[i].load(), 0);
    }

    // CLASSIC loads a beat again, and two of its cells are checked.
    rig.click ({ 300.0f, 20.0f });
    EXPECT_EQ (rig.cell (0, 8), 112);
    EXPECT_EQ (rig.cell (3, 15), 70);

    // The file button opens the browser to the right, widening the editor from 760 by the
    // browser's 250 pixels.
    rig.click ({ 700.0f, 20.0f });
    EXPECT_TRUE (rig.editor.browserOpen);
    EXPECT_TRUE (rig.editor.browser.isVisible());
    EXPECT_EQ (rig.editor.getWidth(), 1010);
    EXPECT_EQ (rig.editor.browser.getBounds(), juce::Rectangle<int> (760, 0, 250, 520));

    // The browser's close callback is called directly, and the editor folds back to 760.
    rig.editor.browser.onClose();
    EXPECT_FALSE (rig.editor.browserOpen);
    EXPECT_FALSE (rig.editor.browser.isVisible());
    EXPECT_EQ (rig.editor.getWidth(), 760);
}

TEST (EditorHover, MouseMoveTracksGlyphAndCellAndExitForgetsThem)
{
    Rig rig;
    // Over a cell, the row and step are set and no glyph is hovered.
    rig.editor.mouseMove (rig.event (cellCentre (6, 11)));
    EXPECT_EQ (rig.editor.hoveredRow, 6);
    EXPECT_EQ (rig.editor.hoveredStep, 11);
    EXPECT_EQ (rig.editor.hoveredTrack, -1);

    // x 40 lies on the glyph column, so the track is set and the cell hover is cleared.
    rig.editor.mouseMove (rig.event ({ 40.0f, rowCentreY (2) }));
    EXPECT_EQ (rig.editor.hoveredTrack, 2);
    EXPECT_EQ (rig.editor.hoveredRow, -1);

    rig.editor.mouseExit (rig.event ({ 40.0f, rowCentreY (2) }));
    EXPECT_EQ (rig.editor.hoveredTrack, -1);
    // On exit the pointer is parked at (−100, −100), off the window.
    EXPECT_EQ (rig.editor.mousePos, juce::Point<float> (-100.0f, -100.0f));
}

TEST (EditorHover, CellAndGlyphBoundaries)
{
    using E = GreelAudioProcessorEditor;
    // x 112 is in the grid and x 656 is not, so the grid spans [112, 656) across. The point
    // (655.9, 377.9) is the last cell, row 7 step 15, and y 378 is below the rows.
    EXPECT_EQ (E::cellAt ({ 112.0f, 82.0f }).row, 0);
    EXPECT_EQ (E::cellAt ({ 655.9f, 377.9f }).step, 15);
    EXPECT_EQ (E::cellAt ({ 655.9f, 377.9f }).row, 7);
    EXPECT_EQ (E::cellAt ({ 656.0f, 100.0f }).row, -1);
    EXPECT_EQ (E::cellAt ({ 111.9f, 100.0f }).step, -1);
    EXPECT_EQ (E::cellAt ({ 300.0f, 378.0f }).row, -1);
    EXPECT_EQ (E::glyphAt ({ 36.1f, 100.0f }), 0);
    EXPECT_EQ (E::glyphAt ({ 36.0f, 100.0f }), -1);
    EXPECT_EQ (E::glyphAt ({ 62.0f, 118.9f }), 0);
    EXPECT_EQ (E::glyphAt ({ 62.0f, 119.0f }), -1) << "exactly between two glyphs belongs to neither";
}
