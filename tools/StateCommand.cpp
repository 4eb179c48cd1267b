/*
 * Builds the state command, which does one of two things. With --out, it sets up a processor from
 * the machine options and writes that processor's saved state block to a file. With --in and
 * --dump, it reads a saved block and prints its XML, passing the XML through summariseSounds and
 * then shortenNumbers first. The options live in one shared StateOptions: the CLI bindings fill it
 * during parsing, and the returned run function reads it afterwards.
 */
#include "processor/PluginProcessor.h"
#include "processor/SoundCodec.h"
#include "tools/Command.h"
#include "tools/MachineOptions.h"
#include "tools/Options.h"
#include "tools/OutputFile.h"
#include "tools/StateFile.h"
#include "tools/Wording.h"

#include <cmath>
#include <memory>

namespace greel::cli
{
namespace
{
// True for attributes that hold an encoded sound: the single "sound"/"soundRight" pair, or the
// names tid builds from "sample" and "sampleRight" for each of the eight track numbers t.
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
        // For the single pair, both channels share "soundRate" and "soundName". For the per-track
        // attributes, the rate and name keys are the base name plus the attribute's last
        // character.
        const bool legacy = name.startsWith ("sound");
        const auto rateKey = legacy ? juce::String ("soundRate") : "sampleRate" + name.getLastCharacters (1);
        const auto nameKey = legacy ? juce::String ("soundName") : "sampleName" + name.getLastCharacters (1);
        const auto text = state.getAttributeValue (i);
        const auto samples = greel::decodeSound (text, 0);
        // Text that fails to decode but is not empty is reported by its length. An empty attribute
        // reads as "[0 samples ...]". A missing rate shows as 44100.
        const auto summary = samples.empty() && text.isNotEmpty()
                                 ? "[not a sound: " + juce::String (text.length()) + " characters]"
                                 : "[" + juce::String ((int) samples.size()) + " samples at "
                                       + state.getStringAttribute (rateKey, "44100") + " Hz, name '"
                                       + state.getStringAttribute (nameKey) + "']";
        // Setting an existing attribute only replaces its value, so the attribute count and the
        // loop index i stay valid.
        state.setAttribute (name, summary);
    }
}

// Parameters are floats the framework saves as doubles ("0.449999988079071"): show each as the
// float it is, where the text is exactly what the framework writes for that float.
void shortenNumbers (juce::XmlElement& state)
{
    for (auto* parameter : state.getChildWithTagNameIterator ("PARAM"))
    {
        const auto text = parameter->getStringAttribute ("value");
        const auto value = (float) text.getDoubleValue();
        // Keeps the short form only when it round-trips exactly. For example, "0.449999988079071"
        // becomes the float 0.45f, whose double text is that same string, so it turns into "0.45".
        // Any other text, or a non-finite value, is left as written.
        if (std::isfinite (value) && juce::var ((double) value).toString() == text)
            parameter->setAttribute ("value", juce::String (shortestNumber (value)));
    }
}

int printState (const Console& console, const std::string& path)
{
    juce::MemoryBlock block;
    std::unique_ptr<juce::XmlElement> xml;
    // readStateBlock fills block and xml only when it returns an empty problem, so xml is
    // dereferenced only after this check.
    if (auto problem = readStateBlock (path, block, xml); ! problem.empty())
        return console.refuse ("--in: " + problem);
    summariseSounds (*xml);
    shortenNumbers (*xml);
    console.out << xml->toString().toStdString();
    return 0;
}

struct StateOptions
{
    MachineOptions machine;
    std::string out, in;
    bool dump = false;
};
} // namespace

CommandRun stateCommand (CLI::App& app)
{
    // Shared so that the option bindings and the returned lambda point at the same StateOptions,
    // which must outlive this function.
    auto o = std::make_shared<StateOptions>();
    o->machine.addTo (app);
    auto* out = addText (app, "--out", "FILE", o->out, "write the state block of the machine the options set up",
                         fileToWrite, Need::onlyGiven);
    auto* in = addText (app, "--in", "FILE", o->in, "a saved state block to print", existingFile, Need::onlyGiven);
    auto* dump = addFlag (app, "--dump", o->dump, "print the --in block as XML, its sounds summarised");
    // --in and --dump require each other, and --in excludes --out, so the parser itself rejects
    // half-given or mixed forms.
    needs (in, dump);
    needs (dump, in);
    excludes (in, out);

    return [o] (const Console& console)
    {
        if (! o->in.empty())
        {
            // Machine options only matter for writing. firstGiven names the first one present, and
            // any such option is refused alongside --in.
            if (const auto given = o->machine.firstGiven(); ! given.empty())
                return console.refuse (given + " sets up a machine to write with --out; --in prints a saved state as it is");
            return printState (console, o->in);
        }
        if (o->out.empty())
            return console.refuse ("needs --out FILE, or --in FILE --dump");

        // A fresh processor takes the options, then getStateInformation serialises it. The writer
        // lambda reports whether the stream accepted every byte.
        GreelAudioProcessor machine;
        if (auto problem = o->machine.applyTo (machine); ! problem.empty())
            return console.refuse (problem);
        juce::MemoryBlock block;
        machine.getStateInformation (block);
        return writeOutput (console, o->out, [&] (juce::OutputStream& stream)
                            { return stream.write (block.getData(), block.getSize()); });
    };
}
} // namespace greel::cli
