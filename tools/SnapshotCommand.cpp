#include "editor/PluginEditor.h"
#include "family/ScalingEditor.h"
#include "processor/PluginProcessor.h"
#include "tools/Args.h"
#include "tools/Commands.h"
#include "tools/MachineOptions.h"

#include <cstdio>

namespace greel::cli
{
int snapshotCommand (int argc, char** argv)
{
    Args args (argc, argv, 2, { "browser" });
    if (! args.has ("out"))
        return usageError ("snapshot needs --out FILE.png");
    const double scale = args.number ("scale", 1.0);
    if (! args.error().empty())
        return usageError (args.error());
    if (! (scale >= 0.7 && scale <= 2.5))
        return usageError ("--scale must lie in 0.7 .. 2.5, the window's own limits");

    GreelAudioProcessor machine;
    const auto problem = applyMachineOptions (args, machine);
    if (! problem.empty())
        return usageError (problem);
    // Nothing plays here, so show what the audio thread would publish for these parameters.
    machine.shownSync.store (machine.apvts.getRawParameterValue ("sync")->load() > 0.5f);
    machine.shownTempo.store (machine.apvts.getRawParameterValue ("tempo")->load());

    auto content = std::make_unique<GreelAudioProcessorEditor> (machine);
    auto& editor = *content;
    family::ScalingEditor frame (machine, std::move (content));
    // The frame stores its scale when it goes; give it back the size it opened at, so a
    // snapshot never changes the size the user's windows open with.
    const auto openedSize = frame.getBounds();

    if (args.has ("browser"))
    {
        editor.setBrowserOpen (true);
        // Let the folder scan finish so the list shows what is there.
        for (int i = 0; i < 200 && editor.browser.list.isStillLoading(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    frame.setSize (juce::roundToInt (editor.getWidth() * scale), juce::roundToInt (editor.getHeight() * scale));

    const auto image = frame.createComponentSnapshot (frame.getLocalBounds(), true, 1.0f);
    editor.setBrowserOpen (false);
    frame.setBounds (openedSize);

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
