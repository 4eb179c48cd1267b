#include "tools/MachineOptions.h"

#include "processor/BeatFile.h"
#include "processor/BuiltInBeats.h"
#include "processor/PluginProcessor.h"
#include "tools/Options.h"
#include "tools/PatternText.h"
#include "tools/StateFile.h"

#include <cmath>
#include <cstdlib>

namespace greel::cli
{
namespace
{
const char* const heading = "Machine options (applied in this order)";

bool splitPair (const std::string& text, std::string& name, std::string& value)
{
    const auto equals = text.find ('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size())
        return false;
    name = text.substr (0, equals);
    value = text.substr (equals + 1);
    return true;
}

bool parseNumber (const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod (text.c_str(), &end);
    return ! text.empty() && *end == '\0';
}

std::string checkAssignment (const std::string& text)
{
    std::string id, value;
    double number = 0.0;
    if (! splitPair (text, id, value) || ! parseNumber (value, number))
        return "'" + text + "' is not id=number";
    return {};
}

std::string checkSample (const std::string& text)
{
    std::string track, path;
    if (! splitPair (text, track, path) || track.size() != 1 || track[0] < '0' || track[0] > '7')
        return "'" + text + "' is not T=FILE with a track T from 0 to 7";
    return existingFile (path);
}

std::string checkBeat (const std::string& name)
{
    if (findBuiltInBeat (name) == nullptr)
        return "'" + name + "' is not a beat of the library (greel beats lists them)";
    return {};
}

std::string loadBeat (GreelAudioProcessor& machine, const std::string& name)
{
    if (auto problem = checkBeat (name); ! problem.empty())
        return "--beat: " + problem;
    Beat beat;
    if (auto problem = readBeat (findBuiltInBeat (name)->text, beat); problem.isNotEmpty())
        return "--beat: '" + name + "' does not read: " + problem.toStdString();
    // A beat is loaded as a host loads a saved state: the whole machine at once.
    machine.setStateInformation (beat.state.getData(), (int) beat.state.getSize());
    return {};
}

std::string setParameter (GreelAudioProcessor& machine, const std::string& id, double value, const std::string& given)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (machine.apvts.getParameter (id));
    if (parameter == nullptr)
        return "--set: there is no parameter '" + id + "' (greel params lists them)";
    const auto range = parameter->getNormalisableRange();
    // Switches, counts and choices take whole numbers: a choice by its index.
    const bool whole = range.interval >= 1.0f;
    if (! (value >= range.start && value <= range.end) || (whole && value != std::floor (value)))
    {
        auto takes = id + " takes " + (whole ? "a whole number " : "") + juce::String (range.start).toStdString() + ".."
                     + juce::String (range.end).toStdString();
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            takes += " (" + choice->choices.joinIntoString (", ").toStdString() + ")";
        return "--set: '" + given + "' is out of range; " + takes;
    }
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
    return {};
}

std::string loadSample (GreelAudioProcessor& machine, const std::string& assignment)
{
    std::string track, path;
    splitPair (assignment, track, path);
    const int t = track[0] - '0';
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
                                "start from a beat of the library, by its name or its file (greel beats lists them)", checkBeat);
    excludes (beatOption, stateOption);
    declared = {
        stateOption,
        beatOption,
        addTexts (app, "--set", "ID=VALUE", sets,
                  "a parameter in its own range, bools 0/1, choices by index; greel params lists them", checkAssignment),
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
    for (const auto& [id, value] : settings)
        if (auto problem = setParameter (machine, id, value, id); ! problem.empty())
            return problem;
    for (const auto& assignment : sets)
    {
        std::string id, text;
        double value = 0.0;
        splitPair (assignment, id, text);
        parseNumber (text, value);
        if (auto problem = setParameter (machine, id, value, assignment); ! problem.empty())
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

std::string parameterHint (const std::string& word)
{
    auto id = word.substr (word.find_first_not_of ('-') == std::string::npos ? word.size() : word.find_first_not_of ('-'));
    id = id.substr (0, id.find ('='));
    GreelAudioProcessor machine;
    if (id.empty() || machine.apvts.getParameter (id) == nullptr)
        return {};
    return "a parameter is set with --set " + id + "=VALUE";
}
} // namespace greel::cli
