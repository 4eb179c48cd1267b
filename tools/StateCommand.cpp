#include "processor/PluginProcessor.h"
#include "processor/SoundCodec.h"
#include "tools/Args.h"
#include "tools/Commands.h"
#include "tools/MachineOptions.h"

#include <iostream>

namespace greel::cli
{
namespace
{
bool isSoundAttribute (const juce::String& name)
{
    if (name == "sound" || name == "soundRight")
        return true;
    for (int t = 0; t < 8; ++t)
        if (name == GreelAudioProcessor::tid ("sample", t) || name == GreelAudioProcessor::tid ("sampleRight", t))
            return true;
    return false;
}

// Replaces each Base64 sound by a short description, so the dump stays readable.
void summariseSounds (juce::XmlElement& state)
{
    for (int i = 0; i < state.getNumAttributes(); ++i)
    {
        const auto name = state.getAttributeName (i);
        if (! isSoundAttribute (name))
            continue;
        const bool legacy = name.startsWith ("sound");
        const auto rateKey = legacy ? juce::String ("soundRate") : "sampleRate" + name.getLastCharacters (1);
        const auto nameKey = legacy ? juce::String ("soundName") : "sampleName" + name.getLastCharacters (1);
        const auto text = state.getAttributeValue (i);
        const auto samples = greel::decodeSound (text, 0);
        const auto summary = samples.empty() && text.isNotEmpty()
                                 ? "[not a sound: " + juce::String (text.length()) + " characters]"
                                 : "[" + juce::String ((int) samples.size()) + " samples at "
                                       + state.getStringAttribute (rateKey, "44100") + " Hz, name '"
                                       + state.getStringAttribute (nameKey) + "']";
        state.setAttribute (name, summary);
    }
}

int dump (const std::string& path)
{
    juce::MemoryBlock block;
    if (! juce::File::getCurrentWorkingDirectory().getChildFile (path).loadFileAsData (block))
        return usageError ("cannot read '" + path + "'");
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr)
    {
        std::cerr << "greel: '" << path << "' is not a state block\n";
        return 1;
    }
    summariseSounds (*xml);
    std::cout << xml->toString().toStdString();
    return 0;
}

int usage()
{
    std::cerr << "usage: greel state --out FILE [options]   write the state of a machine set up by:\n"
              << machineOptionsHelp << "       greel state --in FILE --dump       print a saved state as XML\n";
    return 2;
}
} // namespace

int stateCommand (int argc, char** argv)
{
    Args args (argc, argv, 2, { "dump" });
    if (! args.error().empty())
        return usageError (args.error());

    if (args.has ("dump"))
        return args.has ("in") ? dump (args.get ("in")) : usage();
    if (! args.has ("out") || args.has ("in"))
        return usage();

    GreelAudioProcessor machine;
    if (auto problem = applyMachineOptions (args, machine); ! problem.empty())
        return usageError (problem);

    juce::MemoryBlock block;
    machine.getStateInformation (block);
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (args.get ("out"));
    if (! out.replaceWithData (block.getData(), block.getSize()))
    {
        std::cerr << "greel: cannot write '" << args.get ("out") << "'\n";
        return 1;
    }
    return 0;
}
} // namespace greel::cli
