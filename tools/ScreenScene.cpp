/*
 * Puts the plugin editor into one still moment for a picture, through the same handlers the
 * framework would call. addTo registers the scene options with their checks, readNumbers parses
 * their comma-separated numbers, and setUpScene applies them in a fixed order: clock, selected
 * track, browser, hover, held button with its drags, then a file dragged over. openEffectMenu is
 * separate, as it needs the frame and scale the menu is shown within.
 */
#include "tools/ScreenScene.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "tools/Options.h"

#include <cstdlib>

namespace greel::cli
{
namespace
{
const char* const heading = "Screen options";

// A mouse event for `target` as the framework delivers it: positions in the target's own space.
juce::MouseEvent eventFor (juce::Component& target, juce::Component& editor, juce::Point<float> at,
                           juce::Point<float> down, juce::ModifierKeys buttons)
{
    // Both the event component and the originator are the target, with a click count of 1; the
    // event counts as a drag whenever `at` differs from `down`.
    const auto now = juce::Time::getCurrentTime();
    const auto local = target.getLocalPoint (&editor, at);
    const auto localDown = target.getLocalPoint (&editor, down);
    return { juce::Desktop::getInstance().getMainMouseSource(), local, buttons,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, localDown, now, 1, at != down };
}

// Options checked while parsing, so these read what is known to be there.
juce::Point<float> point (const std::string& text)
{
    // The result is not checked: checkPoint passed this text during parsing, and the zeros only
    // keep the point defined.
    float xy[2] = {};
    readNumbers (text, 2, xy);
    return { xy[0], xy[1] };
}

std::string checkPoint (const std::string& text)
{
    float xy[2];
    return readNumbers (text, 2, xy) ? std::string() : "'" + text + "' is not X,Y";
}

std::string checkCell (const std::string& text)
{
    float cell[2];
    // Whole numbers within the grid only: "3,4" passes, while "3.5,4" and "8,0" are refused.
    if (! readNumbers (text, 2, cell) || cell[0] < 0 || cell[0] > 7 || cell[1] < 0 || cell[1] > 15
        || cell[0] != (int) cell[0] || cell[1] != (int) cell[1])
        return "'" + text + "' is not ROW,STEP (0..7, 0..15)";
    return {};
}

void holdButton (const SceneOptions& scene, GreelAudioProcessorEditor& editor)
{
    const auto down = point (scene.press);
    // The press goes where the framework would send it: the deepest component under the point.
    auto* target = editor.getComponentAt (down.roundToInt());
    if (target == nullptr)
        target = &editor;
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // The drags all carry the press point as their mouse-down position, and no mouse-up follows,
    // so the button stays held in the picture.
    target->mouseDown (eventFor (*target, editor, down, down, left));
    for (const auto& text : scene.dragTo)
        target->mouseDrag (eventFor (*target, editor, point (text), down, left));
}

std::string browse (const SceneOptions& scene, GreelAudioProcessorEditor& editor)
{
    editor.setBrowserOpen (true);
    if (! scene.browse.empty())
        editor.browser.showFolder (juce::File::getCurrentWorkingDirectory().getChildFile (scene.browse));
    // Let the folder scan finish so the list shows what is there.
    auto* loop = juce::MessageManager::getInstance();
    // Waits at most 200 rounds of 10 ms, about 2 s, then runs the loop 50 ms more.
    for (int i = 0; i < 200 && editor.browser.list.isStillLoading(); ++i)
        loop->runDispatchLoopUntil (10);
    loop->runDispatchLoopUntil (50);

    if (! scene.browseSelect.empty())
    {
        // The name is looked up in whatever folder the list shows after the steps above.
        const auto file = editor.browser.list.getDirectory().getChildFile (scene.browseSelect);
        if (! file.existsAsFile())
            return "--browse-select: no file '" + scene.browseSelect + "' in the browser's folder";
        // The list's rows are the tree's items, in order; pick the row as a click would.
        auto* root = editor.browser.tree.getRootItem();
        for (int i = 0; root != nullptr && i < editor.browser.list.getNumFiles(); ++i)
            if (editor.browser.list.getFile (i) == file && root->getSubItem (i) != nullptr)
                root->getSubItem (i)->setSelected (true, true);
        loop->runDispatchLoopUntil (50);
    }
    return {};
}
} // namespace

void SceneOptions::addTo (CLI::App& app)
{
    CLI::Option *stepOption, *barOption, *pressOption, *dragOption;
    group ({
               stepOption = addWhole (app, "--step", step, 0, 15, "the clock at this step, as it shows while playing",
                                      Need::onlyGiven),
               barOption = addWhole (app, "--bar", bar, 0, 1000000, "with --step: the bar the clock is in"),
               addWhole (app, "--select", select, 0, 7, "the selected track", Need::onlyGiven),
               addFlag (app, "--browser", browser, "the sample browser open on the home folder"),
               addText (app, "--browse", "DIR", browse, "the sample browser open on this folder", existingFolder),
               addText (app, "--browse-select", "NAME", browseSelect, "a file picked in the browser's folder"),
               addText (app, "--hover", "X,Y", hover, "the mouse resting here (base coordinates, 760 by 520)", checkPoint),
               pressOption = addText (app, "--press", "X,Y", press, "a button held down here", checkPoint),
               dragOption = addTexts (app, "--drag-to", "X,Y", dragTo, "then moves the held button here, in order",
                                      checkPoint),
               addText (app, "--file-over", "X,Y", fileOver, "a file from outside being dragged over this point",
                        checkPoint),
               addText (app, "--menu", "ROW,STEP", menu, "the effect menu of this cell, open", checkCell),
           },
           heading);
    // --bar means nothing without --step, nor --drag-to without --press, so each needs the other.
    needs (barOption, stepOption);
    needs (dragOption, pressOption);
}

bool readNumbers (const std::string& text, int count, float* out)
{
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i)
    {
        char* end = nullptr;
        out[i] = std::strtof (p, &end);
        // Each number must be followed by a comma and the last by the string's end: with count 2,
        // "10,20" passes while "10,20,30" and "10," fail; strtof skips leading blanks, so "10, 20"
        // passes.
        if (end == p || *end != (i + 1 < count ? ',' : '\0'))
            return false;
        // Steps over the comma; after the last number the loop ends before p is read again.
        p = end + 1;
    }
    return true;
}

std::string setUpScene (const SceneOptions& scene, GreelAudioProcessorEditor& editor)
{
    auto& machine = editor.processor;
    // -1 means --step was not given; the bar is stored only together with it.
    if (scene.step >= 0)
    {
        machine.shownStep.store ((int) scene.step);
        machine.shownBar.store ((int) scene.bar);
    }
    if (scene.select >= 0)
    {
        editor.selectedTrack = (int) scene.select;
        // The sliders are rebound after each change of track so they follow the selected one.
        editor.bindTrackSliders();
    }
    // The browser opens before any pointer event, so hover and press land on the layout with it
    // open.
    if (scene.browser || ! scene.browse.empty())
        if (auto problem = browse (scene, editor); ! problem.empty())
            return problem;
    if (! scene.hover.empty())
        editor.mouseMove (eventFor (editor, editor, point (scene.hover), point (scene.hover), {}));
    if (! scene.press.empty())
        holdButton (scene, editor);
    if (! scene.fileOver.empty())
    {
        const auto at = point (scene.fileOver);
        // A single made-up file name stands for the dragged file, at the point rounded to whole
        // pixels.
        editor.fileDragEnter ({ "sound.wav" }, juce::roundToInt (at.x), juce::roundToInt (at.y));
    }
    return {};
}

void openEffectMenu (const SceneOptions& scene, GreelAudioProcessorEditor& editor, juce::Component& frame, float scale)
{
    float cell[2] = {};
    readNumbers (scene.menu, 2, cell);
    const int row = (int) cell[0], step = (int) cell[1];

    // A right-click selects the cell's track and opens the menu at the mouse.
    editor.selectedTrack = row;
    editor.bindTrackSliders();
    // The cell's centre in editor coordinates, then scaled into the frame: step 3 with cells 20
    // wide lies at gridX + 70.
    const juce::Point<float> at (editor.gridX + ((float) step + 0.5f) * editor.cellW,
                                 editor.gridY + ((float) row + 0.5f) * editor.cellH);
    const auto target = (at * scale).roundToInt();
    // The menu opens asynchronously; the 50 ms of dispatch let it appear before the caller takes
    // the picture.
    editor.buildFxMenu (row, step).showMenuAsync (juce::PopupMenu::Options()
                                                      .withParentComponent (&frame)
                                                      .withTargetScreenArea ({ target.x, target.y, 1, 1 }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
} // namespace greel::cli
