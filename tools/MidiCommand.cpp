#include "processor/PluginProcessor.h"
#include "tools/Args.h"
#include "tools/Commands.h"
#include "tools/MachineOptions.h"

#include <cstdio>

namespace greel::cli
{
int midiCommand (int argc, char** argv)
{
    Args args (argc, argv, 2, {});
    if (! args.has ("out"))
        return usageError ("midi needs --out FILE.mid");
    const long bars = args.integer ("bars", 4);
    if (! args.error().empty())
        return usageError (args.error());
    if (bars < 1 || bars > 1000)
        return usageError ("--bars must be 1..1000");

    GreelAudioProcessor machine;
    const auto problem = applyMachineOptions (args, machine);
    if (! problem.empty())
        return usageError (problem);
    // The tool's machine plays on its own clock, so its tempo is the tempo parameter.
    machine.shownTempo.store (machine.apvts.getRawParameterValue ("tempo")->load());

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args.get ("out"));
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! machine.makeMidiFile ((int) bars).writeTo (out))
    {
        std::fprintf (stderr, "greel midi: cannot write %s\n", args.get ("out").c_str());
        return 1;
    }
    std::printf ("%s: %ld bars\n", args.get ("out").c_str(), bars);
    return 0;
}
} // namespace greel::cli
