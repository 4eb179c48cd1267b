/*
 * Turns mouse, wheel, key and drag-and-drop input on the editor into changes of the processor's
 * pattern, parameters and track sounds, and into hover and drag state kept on the editor.
 * Hit-testing uses fixed coordinates: rows 37 px tall from y 82, steps 34 px wide from x 112, and
 * track glyphs centred at x 62. mouseDown decides what a press means and records it in dragMode (1
 * a planting stroke, 3 a velocity drag on a hit, 4 a tempo drag). mouseDrag and mouseUp then
 * finish according to that mode. Pattern edits go through processor.history, either as a Scope
 * around one change or as a beginEdit in mouseDown matched by an endEdit in mouseUp.
 */
#include "editor/PluginEditor.h"

#include "pattern/Pattern.h"
#include "processor/PluginProcessor.h"
#include "processor/TrackSlots.h"

#include <cmath>

namespace
{
// Velocity given to a hit planted by a click, a stroke or an effect chosen on an empty cell.
constexpr int plantedVelocity = 100;
constexpr int removeHitId = 200;
// Menu ids: plainHitId + code picks effect code 1..9, plainHitId itself picks code 0, and
// removeHitId removes the hit. effectNames[code - 1] names code.
constexpr int plainHitId = 100;
constexpr const char* effectNames[9] = { "ratchet x2", "ratchet x3", "ratchet x4", "roll", "flam",
                                         "glitch", "short", "pitch up", "pitch down" };

float rowCentre (int row)
{
    // Row 2's centre, for example, is 82 + 2.5 × 37 = 174.5.
    return 82.0f + ((float) row + 0.5f) * 37.0f;
}

int rowUnder (float y)
{
    // Floors, so any y above 82 gives a negative row; y 174.5 gives 2.
    return (int) std::floor ((y - 82.0f) / 37.0f);
}

bool inside (juce::Point<float> p, float x0, float x1, float y0, float y1)
{
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

bool near (juce::Point<float> p, float x, float y, float distance)
{
    return p.getDistanceFrom ({ x, y }) < distance;
}
} // namespace

GreelAudioProcessorEditor::Cell GreelAudioProcessorEditor::cellAt (juce::Point<float> p)
{
    const auto row = rowUnder (p.y);
    // For example, x 150 gives floor(38 / 34) = 1.
    const auto step = (int) std::floor ((p.x - 112.0f) / 34.0f);
    if (row < 0 || row >= greel::numTracks || step < 0 || step >= greel::numSteps)
        return {};
    return { row, step };
}

int GreelAudioProcessorEditor::glyphAt (juce::Point<float> p)
{
    // Each glyph's box is 52 × 37 around its centre; the first track matched wins, and -1 means
    // none.
    for (int t = 0; t < greel::numTracks; ++t)
        if (std::abs (p.x - 62.0f) < 26.0f && std::abs (p.y - rowCentre (t)) < 18.5f)
            return t;
    return -1;
}

void GreelAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    mousePos = e.position;
    hoveredTrack = glyphAt (mousePos);
    const auto cell = cellAt (mousePos);
    hoveredRow = cell.row;
    hoveredStep = cell.step;
}

void GreelAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    hoveredTrack = hoveredRow = hoveredStep = -1;
    // Parks the pointer far off the face so nothing is drawn as hovered.
    mousePos = { -100.0f, -100.0f };
}

void GreelAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    mousePos = e.position;
    dragMode = 0;
    moved = false;
    const auto p = mousePos;

    // The per-row mute, clear and solo buttons are tested before anything else. Clear also needs
    // the point inside x 20..760 and on row r itself.
    for (int r = 0; r < greel::numTracks; ++r)
    {
        const auto y = rowCentre (r);
        if (near (p, 688.0f, y, 10.0f))
            return toggleParameter (GreelAudioProcessor::tid ("mute", r));
        if (near (p, 740.0f, y, 10.0f) && p.x >= 20.0f && p.x <= 760.0f && rowUnder (p.y) == r)
            return clearTrack (r);
        if (near (p, 714.0f, y, 10.0f))
            return toggleParameter (GreelAudioProcessor::tid ("solo", r));
    }

    // The small box clears the sound only when the selected track has one.
    if (processor.trackKits[selectedTrack] != nullptr && inside (p, 297.5f, 311.5f, 411.0f, 425.0f))
        return processor.clearTrackSample (selectedTrack);

    // Presses left of x 273.5 step the voice back; the rest step it forward.
    if (inside (p, 237.5f, 309.5f, 412.0f, 452.0f))
        return stepVoice (p.x < 273.5f ? -1 : 1);

    if (inside (p, 102.5f, 162.5f, 421.0f, 443.0f))
    {
        dragMode = 4;
        startY = e.y;
        startTempo = value ("tempo");
        return;
    }

    if (inside (p, 177.0f, 229.0f, 421.0f, 443.0f))
    {
        const auto rate = juce::roundToInt (value ("rate"));
        // Cycles the rate through 0..4; a popup-menu click adds 4, which steps back, so 0 goes to
        // 4.
        return setParameter ("rate", (float) ((rate + (e.mods.isPopupMenu() ? 4 : 1)) % 5));
    }

    if (near (p, 62.0f, 432.0f, 16.0f))
        return pressPlay();

    if (inside (p, 650.0f, 736.0f, 12.0f, 34.0f))
        return setBrowserOpen (! browserOpen);

    // All cells and effects are cleared inside one history scope, so a single undo brings them
    // back.
    if (inside (p, 230.0f, 280.0f, 12.0f, 34.0f))
    {
        const greel::PatternHistory::Scope edit (processor.history);
        for (int i = 0; i < greel::numTracks * greel::numSteps; ++i)
        {
            processor.pattern.cells[i].store (0);
            processor.pattern.effects[i].store (0);
        }
        return;
    }

    if (inside (p, 286.0f, 348.0f, 12.0f, 34.0f))
    {
        const greel::PatternHistory::Scope edit (processor.history);
        return processor.plantClassic();
    }

    if (const auto t = glyphAt (p); t >= 0)
    {
        // A modified or right click on a glyph mutes the track; a plain click selects it.
        if (e.mods.isCtrlDown() || e.mods.isAltDown() || e.mods.isRightButtonDown())
            toggleParameter (GreelAudioProcessor::tid ("mute", t));
        else
            selectTrack (t);
        return;
    }

    if (const auto cell = cellAt (p); cell.row >= 0)
    {
        selectTrack (cell.row);
        dragRow = cell.row;
        dragStep = cell.step;
        startY = e.y;

        // The menu path opens no history edit, so mouseUp's endEdit skips it (dragMode stays 0).
        if (e.mods.isPopupMenu())
            return fxMenu (cell.row, cell.step);

        // A plant with the stroke that follows it, or a click or drag on a planted hit: one edit,
        // ended in mouseUp.
        processor.history.beginEdit();
        const auto velocity = processor.pattern.cell (cell.row, cell.step);
        if (velocity <= 0)
        {
            processor.pattern.setCell (cell.row, cell.step, plantedVelocity);
            dragMode = 1;
        }
        else
        {
            dragMode = 3;
            startVelocity = velocity;
        }
    }
}

void GreelAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == 3)
    {
        // Nothing changes until the pointer has moved 4 px; after that, moved stays true for the
        // rest of the drag. Up raises the velocity by 1.6 per pixel: from 100, 10 px up gives 116,
        // clamped to 8..127.
        const auto d = startY - e.y;
        if (std::abs (d) >= 4)
            moved = true;
        if (moved)
            processor.pattern.setCell (dragRow, dragStep, juce::jlimit (8, 127, (int) (d * 1.6) + startVelocity));
    }
    else if (dragMode == 4)
    {
        if (std::abs (e.y - startY) >= 4)
            moved = true;
        // 0.8 bpm per pixel upwards, clamped to 40..220. Ignored while sync is shown on.
        if (moved && ! processor.shownSync.load())
            setParameter ("tempo", juce::jlimit (40.0f, 220.0f, (float) (startY - e.y) * 0.8f + startTempo));
    }
    else if (dragMode == 1)
    {
        const auto cell = cellAt (e.position);
        // A stroke plants only on empty cells of the row it started on.
        if (cell.row == dragRow && cell.row >= 0 && processor.pattern.cell (cell.row, cell.step) <= 0)
            processor.pattern.setCell (cell.row, cell.step, plantedVelocity);
    }
}

void GreelAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    // A click on a hit without moving removes it and its effect; a tempo click without moving
    // toggles sync.
    if (dragMode == 3 && ! moved)
    {
        processor.pattern.setCell (dragRow, dragStep, 0);
        processor.pattern.setEffect (dragRow, dragStep, 0);
    }
    else if (dragMode == 4 && ! moved)
    {
        toggleParameter ("sync");
    }
    // Matches the beginEdit made by mouseDown for these two modes only.
    if (dragMode == 1 || dragMode == 3)
        processor.history.endEdit();
    dragMode = 0;
}

void GreelAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Tiny wheel deltas are ignored so a resting wheel does not step the voice.
    if (inside (e.position, 237.5f, 309.5f, 412.0f, 452.0f) && std::abs (wheel.deltaY) > 0.01f)
        stepVoice (wheel.deltaY > 0.0f ? 1 : -1);
}

bool GreelAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Command is Ctrl here and Cmd on macOS; shift may turn the key code upper-case.
    const auto mods = key.getModifiers();
    // Returning false passes the key on to other handlers.
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    // Command-Z undoes; Command-Shift-Z or Command-Y redoes.
    if (letter == 'z' && ! mods.isShiftDown())
        processor.history.undo();
    else if ((letter == 'z' && mods.isShiftDown()) || (letter == 'y' && ! mods.isShiftDown()))
        processor.history.redo();
    else
        return false;
    return true;
}

void GreelAudioProcessorEditor::pressPlay()
{
    // A stopped pattern is switched on, and the clock started if it is not running (shownStep <
    // 0).
    if (value ("pattern") <= 0.5f)
    {
        setParameter ("pattern", 1.0f);
        if (processor.shownStep.load() < 0)
            setParameter ("run", 1.0f);
    }
    else if (processor.shownHostPlaying.load() && processor.shownSync.load())
    {
        // The host's transport drives the clock, so the button can only stop the pattern.
        setParameter ("pattern", 0.0f);
    }
    else
    {
        toggleParameter ("run");
    }
}

void GreelAudioProcessorEditor::clearTrack (int track)
{
    // One scope, so clearing all steps of the track is a single undo step.
    const greel::PatternHistory::Scope edit (processor.history);
    for (int s = 0; s < greel::numSteps; ++s)
    {
        processor.pattern.setCell (track, s, 0);
        processor.pattern.setEffect (track, s, 0);
    }
}

void GreelAudioProcessorEditor::stepVoice (int direction)
{
    // "YOUR SOUND", the last choice, is only reachable when the track has a sound.
    const auto n = hasUserSound (selectedTrack) ? 7 : 6;
    const auto id = GreelAudioProcessor::tid ("voice", selectedTrack);
    // The double modulo wraps negative values: voice 0 stepped back with n 6 gives ((-1 % 6) + 6)
    // % 6 = 5.
    const auto next = ((juce::roundToInt (value (id)) + direction) % n + n) % n;
    setParameter (id, (float) next);
}

juce::PopupMenu GreelAudioProcessorEditor::buildFxMenu (int row, int step) const
{
    const auto code = processor.pattern.effect (row, step);
    juce::PopupMenu menu;
    menu.addSectionHeader (juce::String (greel::trackNames[row]) + "  -  step " + juce::String (step + 1));
    // The current effect is ticked. "plain hit" is offered only when an effect is set, and "remove
    // the hit" only when the cell holds a hit.
    for (int i = 1; i <= 9; ++i)
        menu.addItem (plainHitId + i, effectNames[i - 1], true, code == i);
    menu.addSeparator();
    if (code != 0)
        menu.addItem (plainHitId, "plain hit");
    if (processor.pattern.cell (row, step) > 0)
        menu.addItem (removeHitId, "remove the hit");
    return menu;
}

void GreelAudioProcessorEditor::fxMenu (int row, int step)
{
    // The cell is fixed now: the answer acts on it even if the pattern changes meanwhile.
    buildFxMenu (row, step).showMenuAsync (juce::PopupMenu::Options(),
                                           [safe = juce::Component::SafePointer<GreelAudioProcessorEditor> (this),
                                            row, step] (int id)
                                           {
                                               // The editor may be gone by the time the menu
                                               // answers, so the SafePointer is checked first.
                                               if (safe != nullptr)
                                                   safe->applyFxChoice (row, step, id);
                                           });
}

void GreelAudioProcessorEditor::applyFxChoice (int row, int step, int id)
{
    // Id 0 is a menu dismissed without a choice.
    if (id == 0)
        return;
    const greel::PatternHistory::Scope edit (processor.history);
    if (id == removeHitId)
    {
        processor.pattern.setCell (row, step, 0);
        processor.pattern.setEffect (row, step, 0);
        return;
    }
    // Choosing an effect on an empty cell plants a hit first. The jlimit maps plainHitId to code
    // 0.
    if (processor.pattern.cell (row, step) <= 0)
        processor.pattern.setCell (row, step, plantedVelocity);
    processor.pattern.setEffect (row, step, juce::jlimit (0, 9, id - plainHitId));
}

int GreelAudioProcessorEditor::dropTargetAt (juce::Point<float> p) const
{
    const auto row = rowUnder (p.y);
    // Drops land from x 20 to 8 px past the grid's right edge, on any row.
    const auto right = 16.0f * cellW + gridX + 8.0f;
    if (p.x >= 20.0f && p.x <= right && row >= 0 && row < greel::numTracks)
        return row;
    return -1;
}

bool GreelAudioProcessorEditor::isInterestedInDragSource (const SourceDetails& details)
{
    // Only the browser's own drags are accepted; their description string names no file.
    return details.description.toString() == "greelfile";
}

void GreelAudioProcessorEditor::itemDragEnter (const SourceDetails& details)
{
    dragOver = true;
    dropTrack = dropTargetAt (details.localPosition.toFloat());
}

void GreelAudioProcessorEditor::itemDragMove (const SourceDetails& details)
{
    dropTrack = dropTargetAt (details.localPosition.toFloat());
}

void GreelAudioProcessorEditor::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    dropTrack = -1;
}

void GreelAudioProcessorEditor::itemDropped (const SourceDetails& details)
{
    dragOver = false;
    dropTrack = -1;
    const auto track = dropTargetAt (details.localPosition.toFloat());
    // The file is taken from the browser's current selection.
    const auto file = browser.tree.getSelectedFile();
    if (track >= 0 && file.existsAsFile())
    {
        processor.loadTrackSample (track, file);
        selectTrack (track);
    }
}

bool GreelAudioProcessorEditor::shouldDrawDragImageWhenOver()
{
    return true;
}

bool GreelAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void GreelAudioProcessorEditor::fileDragEnter (const juce::StringArray&, int x, int y)
{
    dragOver = true;
    dropTrack = dropTargetAt ({ (float) x, (float) y });
}

void GreelAudioProcessorEditor::fileDragMove (const juce::StringArray&, int x, int y)
{
    dropTrack = dropTargetAt ({ (float) x, (float) y });
}

void GreelAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    dropTrack = -1;
}

void GreelAudioProcessorEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    dragOver = false;
    dropTrack = -1;
    const auto track = dropTargetAt ({ (float) x, (float) y });
    if (track >= 0 && ! files.isEmpty())
    {
        // Only the first of the dropped files is loaded.
        processor.loadTrackSample (track, juce::File (files[0]));
        selectTrack (track);
    }
}
