/*
 * Declares the options that set up a machine and applies them to a processor in a fixed order. The
 * check functions run while the words are parsed, and the load functions run later in applyTo. The
 * apply steps therefore take the option text as already well formed: they split it without testing
 * the result. Applying stops at the first problem, and the steps before it stay applied to the
 * machine.
 */
#include "tools/MachineOptions.h"

#include "processor/BeatFile.h"
#include "processor/PluginProcessor.h"
#include "tools/NamedBeat.h"
#include "tools/Options.h"
#include "tools/PatternText.h"
#include "tools/StateFile.h"
#include "tools/TypedParameter.h"

#include <algorithm>

namespace greel::cli
{
namespace
{
const char* const heading = "Machine options (applied in this order)";

// Splits at the first '=': "rate=1/8T" gives "rate" and "1/8T", and "a=b=c" gives "a" and "b=c". A
// text with no '=', or with an empty name ("=x") or an empty value ("x="), is refused.
bool splitPair (const std::string& text, std::string& name, std::string& value)
{
    const auto equals = text.find ('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size())
        return false;
    name = text.substr (0, equals);
    value = text.substr (equals + 1);
    return true;
}

std::string checkAssignment (const std::string& text)
{
    std::string id, value;
    if (! splitPair (text, id, value))
        return "'" + text + "' is not ID=VALUE";
    return {};
}

std::string checkSample (const std::string& text)
{
    std::string track, path;
    // The track must be one character from '0' to '7', so "10=kick.wav" is refused for its length.
    if (! splitPair (text, track, path) || track.size() != 1 || track[0] < '0' || track[0] > '7')
        return "'" + text + "' is not T=FILE with a track T from 0 to 7";
    return existingFile (path);
}

// Runs the same lookup that loadBeat does and throws the text away, so an unknown beat is refused
// while parsing rather than when the machine is set up.
std::string checkBeat (const std::string& name)
{
    juce::String text;
    return namedBeat (name, text);
}

std::string loadBeat (GreelAudioProcessor& machine, const std::string& name)
{
    juce::String text;
    if (auto problem = namedBeat (name, text); ! problem.empty())
        return "--beat: " + problem;
    Beat beat;
    if (auto problem = readBeat (text, beat); problem.isNotEmpty())
        return "--beat: '" + name + "' does not read: " + problem.toStdString();
    // A beat is loaded as a host loads a saved state: the whole machine at once.
    machine.setStateInformation (beat.state.getData(), (int) beat.state.getSize());
    return {};
}

// Expects text that checkSample has already accepted, so track[0] is a digit from 0 to 7.
std::string loadSample (GreelAudioProcessor& machine, const std::string& assignment)
{
    std::string track, path;
    splitPair (assignment, track, path);
    const int t = track[0] - '0';
    // The load is judged by whether trackKits[t] changed. A file that leaves the kit equal to what
    // it was is reported as unreadable.
    const auto before = machine.trackKits[t];
    machine.loadTrackSample (t, juce::File::getCurrentWorkingDirectory().getChildFile (path));
    if (machine.trackKits[t] == before)
        return "--sample: '" + path + "' could not be read as a sound of 64 samples or more";
    return {};
}
} // namespace

void MachineOptions::addTo (CLI::App& app)
{
    auto* stateOption = addText (app, "--state", "FILE", state, "start from a saved state block (greel state --out)", existingFile);
    auto* beatOption = addText (app, "--beat", "NAME", beat,
                                "start from a beat of the library, by its name or its file name (greel beats lists them), "
                                "or from a beat file of your own (NAME.beat)",
                                checkBeat);
    // --beat and --state each replace the whole machine state, so they cannot be given together.
    excludes (beatOption, stateOption);
    // firstGiven scans in this order, not in the order of the command line.
    declared = {
        stateOption,
        beatOption,
        addTexts (app, "--set", "ID=VALUE", sets,
                  "a parameter in its own range: switches 0/1 or on/off, choices by index or by the name "
                  "the screen shows (rate=1/8T, voice0=808); greel params lists them", checkAssignment),
        addText (app, "--pattern", "HEX256", pattern, "the cells, two hex digits each (00..7f), track-major",
                 patternHexProblem),
        addText (app, "--effects", "HEX128", effects, "the effect codes, one hex digit each (0..9), track-major",
                 effectsHexProblem),
        addTexts (app, "--sample", "T=FILE", samples, "load an audio file onto track T (0..7)", checkSample),
    };
    group (declared, heading);
}

std::string MachineOptions::firstGiven() const
{
    return greel::cli::firstGiven (declared);
}

std::string MachineOptions::applyTo (GreelAudioProcessor& machine, const Settings& settings) const
{
    // The saved state goes first so that every later step overrides what it holds.
    if (! state.empty())
    {
        juce::MemoryBlock block;
        std::unique_ptr<juce::XmlElement> xml;
        if (auto problem = readStateBlock (state, block, xml); ! problem.empty())
            return "--state: " + problem;
        machine.setStateInformation (block.getData(), (int) block.getSize());
    }
    if (! beat.empty())
        if (auto problem = loadBeat (machine, beat); ! problem.empty())
            return problem;
    // The command's own settings come before every --set, so a --set of the same parameter wins.
    for (const auto& [id, value] : settings)
        if (auto problem = setTypedParameter (machine, id, juce::String (value).toStdString(), id); ! problem.empty())
            return problem;
    for (const auto& assignment : sets)
    {
        std::string id, text;
        splitPair (assignment, id, text);
        if (auto problem = setTypedParameter (machine, id, text, assignment); ! problem.empty())
            return problem;
    }
    if (! pattern.empty())
        readPatternHex (pattern, machine.pattern);
    if (! effects.empty())
        readEffectsHex (effects, machine.pattern);
    for (const auto& assignment : samples)
        if (auto problem = loadSample (machine, assignment); ! problem.empty())
            return problem;
    return {};
}

// Strips the leading dashes and any "=value": "--tempo=120" becomes "tempo". If the word is all
// dashes, find_first_not_of gives npos, and std::min clamps it to the size, leaving an empty name
// and no hint. A fresh machine is built only to look up its parameters. An exact match says how to
// set it; a near one is offered as a question.
std::string parameterHint (const std::string& word)
{
    auto name = word.substr (std::min (word.size(), word.find_first_not_of ('-')));
    name = name.substr (0, name.find ('='));
    GreelAudioProcessor machine;
    bool exact = false;
    const auto id = name.empty() ? std::string() : parameterMeant (machine, name, exact);
    if (id.empty())
        return {};
    return (exact ? "a parameter is set with --set " : "did you mean --set ") + id + "=VALUE" + (exact ? "" : "?");
}
} // namespace greel::cli
