#include "editor/PluginEditor.h"
#include "family/ScalingEditor.h"
#include "processor/PluginProcessor.h"
#include "tools/Args.h"
#include "tools/Callouts.h"
#include "tools/Commands.h"
#include "tools/MachineOptions.h"
#include "tools/ScreenScene.h"

#include <cstdio>
#include <iostream>

namespace greel::cli
{
int snapshotCommand (int argc, char** argv)
{
    Args args (argc, argv, 2, { "browser" });
    if (! args.has ("out"))
    {
        std::cerr << "usage: greel snapshot [machine options] [screen options] --out FILE.png\n"
                  << machineOptionsHelp << sceneOptionsHelp
                  << "  --browser           the sample browser open on the home folder\n"
                     "  --scale S           the window's scale, 0.7 .. 2.5\n"
                     "  --annotate PLACES   numbered markers, such as play,tempo,cell:1:4/n (see tools/Callouts.h)\n"
                     "  --crop X,Y,W,H      only this part (base coordinates)\n";
        return 2;
    }
    const double scale = args.number ("scale", 1.0);
    if (! args.error().empty())
        return usageError (args.error());
    if (! (scale >= 0.7 && scale <= 2.5))
        return usageError ("--scale must lie in 0.7 .. 2.5, the window's own limits");

    std::string problem;
    const auto callouts = readCallouts (args.get ("annotate"), problem);
    float crop[4] = {};
    if (args.has ("crop") && ! readNumbers (args.get ("crop"), 4, crop))
        return usageError ("--crop wants X,Y,W,H in base coordinates, not '" + args.get ("crop") + "'");
    if (! problem.empty())
        return usageError (problem);

    GreelAudioProcessor machine;
    if (problem = applyMachineOptions (args, machine); ! problem.empty())
        return usageError (problem);
    // Nothing plays here, so show what the audio thread would publish for these parameters.
    machine.shownSync.store (machine.apvts.getRawParameterValue ("sync")->load() > 0.5f);
    machine.shownTempo.store (machine.apvts.getRawParameterValue ("tempo")->load());

    auto content = std::make_unique<GreelAudioProcessorEditor> (machine);
    auto& editor = *content;
    editor.stopTimer(); // the picture is of one moment: no ripples fade, nothing repaints behind it
    family::ScalingEditor frame (machine, std::move (content));
    // The frame stores its scale when it goes; give it back the size it opened at, so a
    // snapshot never changes the size the user's windows open with.
    const auto openedSize = frame.getBounds();

    if (problem = setUpScene (args, editor); ! problem.empty())
        return usageError (problem);
    frame.setSize (juce::roundToInt (editor.getWidth() * scale), juce::roundToInt (editor.getHeight() * scale));
    if (args.has ("menu"))
        if (problem = openEffectMenu (args, editor, frame, (float) scale); ! problem.empty())
            return usageError (problem);

    auto image = frame.createComponentSnapshot (frame.getLocalBounds(), true, 1.0f);
    if (args.has ("menu"))
    {
        // The menu window goes on the message loop; let it go while the frame it sits in lives.
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    editor.setBrowserOpen (false);
    frame.setBounds (openedSize);

    drawCallouts (image, callouts, (float) scale);
    if (args.has ("crop"))
    {
        const auto area = juce::Rectangle<float> (crop[0], crop[1], crop[2], crop[3]) * (float) scale;
        const auto clipped = area.toNearestInt().getIntersection (image.getBounds());
        if (clipped.isEmpty())
            return usageError ("--crop lies outside the picture");
        image = image.getClippedImage (clipped).createCopy();
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args.get ("out"));
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::fprintf (stderr, "greel snapshot: cannot write %s\n", args.get ("out").c_str());
        return 1;
    }
    std::printf ("%s: %d x %d\n", args.get ("out").c_str(), image.getWidth(), image.getHeight());
    return 0;
}
} // namespace greel::cli
