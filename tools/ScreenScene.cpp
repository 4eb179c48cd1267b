#include "tools/ScreenScene.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <cstdlib>

namespace greel::cli
{
const char* const sceneOptionsHelp =
    "  --step S --bar B    the clock at step S (0..15) of bar B, as it shows while playing\n"
    "  --select T          the selected track (0..7)\n"
    "  --browse DIR        the sample browser open on DIR; --browse-select NAME picks a file in it\n"
    "  --hover X,Y         the mouse resting at X,Y (base coordinates, 760 by 520) on the grid, a glyph or a box\n"
    "  --press X,Y         a button held at X,Y; each --drag-to X,Y then moves it there\n"
    "  --file-over X,Y     a file from outside being dragged over X,Y\n"
    "  --menu ROW,STEP     the effect menu of that cell, open\n";

namespace
{
// A mouse event for `target` as the framework delivers it: positions in the target's own space.
juce::MouseEvent eventFor (juce::Component& target, juce::Component& editor, juce::Point<float> at,
                           juce::Point<float> down, juce::ModifierKeys buttons)
{
    const auto now = juce::Time::getCurrentTime();
    const auto local = target.getLocalPoint (&editor, at);
    const auto localDown = target.getLocalPoint (&editor, down);
    return { juce::Desktop::getInstance().getMainMouseSource(), local, buttons,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, localDown, now, 1, at != down };
}

bool readPoint (const Args& args, const std::string& name, juce::Point<float>& point, std::string& problem)
{
    float xy[2];
    if (! readNumbers (args.get (name), 2, xy))
    {
        problem = "--" + name + " wants X,Y, not '" + args.get (name) + "'";
        return false;
    }
    point = { xy[0], xy[1] };
    return true;
}

std::string press (const Args& args, GreelAudioProcessorEditor& editor)
{
    std::string problem;
    juce::Point<float> down;
    if (! readPoint (args, "press", down, problem))
        return problem;

    // The press goes where the framework would send it: the deepest component under the point.
    auto* target = editor.getComponentAt (down.roundToInt());
    if (target == nullptr)
        target = &editor;
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    target->mouseDown (eventFor (*target, editor, down, down, left));

    for (const auto& text : args.all ("drag-to"))
    {
        float xy[2];
        if (! readNumbers (text, 2, xy))
            return "--drag-to wants X,Y, not '" + text + "'";
        target->mouseDrag (eventFor (*target, editor, { xy[0], xy[1] }, down, left));
    }
    return {};
}

std::string browse (const Args& args, GreelAudioProcessorEditor& editor)
{
    editor.setBrowserOpen (true);
    if (args.has ("browse"))
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args.get ("browse"));
        if (! folder.isDirectory())
            return "--browse wants a folder, not '" + args.get ("browse") + "'";
        editor.browser.showFolder (folder);
    }
    // Let the folder scan finish so the list shows what is there.
    auto* loop = juce::MessageManager::getInstance();
    for (int i = 0; i < 200 && editor.browser.list.isStillLoading(); ++i)
        loop->runDispatchLoopUntil (10);
    loop->runDispatchLoopUntil (50);

    if (args.has ("browse-select"))
    {
        const auto file = editor.browser.list.getDirectory().getChildFile (args.get ("browse-select"));
        if (! file.existsAsFile())
            return "--browse-select: no file '" + args.get ("browse-select") + "' in the browser's folder";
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

bool readNumbers (const std::string& text, int count, float* out)
{
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i)
    {
        char* end = nullptr;
        out[i] = std::strtof (p, &end);
        if (end == p || *end != (i + 1 < count ? ',' : '\0'))
            return false;
        p = end + 1;
    }
    return true;
}

std::string setUpScene (const Args& args, GreelAudioProcessorEditor& editor)
{
    auto& machine = editor.processor;
    if (args.has ("step"))
    {
        const auto step = args.integer ("step", -1);
        if (step < 0 || step > 15)
            return "--step must lie in 0 .. 15";
        machine.shownStep.store ((int) step);
        machine.shownBar.store ((int) args.integer ("bar", 0));
    }
    if (args.has ("select"))
    {
        const auto track = args.integer ("select", -1);
        if (track < 0 || track > 7)
            return "--select must lie in 0 .. 7";
        editor.selectedTrack = (int) track;
        editor.bindTrackSliders();
    }
    if (args.has ("browser") || args.has ("browse"))
        if (auto problem = browse (args, editor); ! problem.empty())
            return problem;

    std::string problem;
    if (args.has ("hover"))
    {
        juce::Point<float> at;
        if (! readPoint (args, "hover", at, problem))
            return problem;
        editor.mouseMove (eventFor (editor, editor, at, at, {}));
    }
    if (args.has ("press"))
        if (problem = press (args, editor); ! problem.empty())
            return problem;
    if (args.has ("file-over"))
    {
        juce::Point<float> at;
        if (! readPoint (args, "file-over", at, problem))
            return problem;
        editor.fileDragEnter ({ "sound.wav" }, juce::roundToInt (at.x), juce::roundToInt (at.y));
    }
    return args.error();
}

std::string openEffectMenu (const Args& args, GreelAudioProcessorEditor& editor, juce::Component& frame, float scale)
{
    float cell[2];
    if (! readNumbers (args.get ("menu"), 2, cell) || cell[0] < 0 || cell[0] > 7 || cell[1] < 0 || cell[1] > 15)
        return "--menu wants ROW,STEP (0..7, 0..15), not '" + args.get ("menu") + "'";
    const int row = (int) cell[0], step = (int) cell[1];

    // A right-click selects the cell's track and opens the menu at the mouse.
    editor.selectedTrack = row;
    editor.bindTrackSliders();
    const juce::Point<float> at (editor.gridX + ((float) step + 0.5f) * editor.cellW,
                                 editor.gridY + ((float) row + 0.5f) * editor.cellH);
    const auto target = (at * scale).roundToInt();
    editor.buildFxMenu (row, step).showMenuAsync (juce::PopupMenu::Options()
                                                      .withParentComponent (&frame)
                                                      .withTargetScreenArea ({ target.x, target.y, 1, 1 }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return {};
}
} // namespace greel::cli
