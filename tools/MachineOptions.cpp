#include "tools/MachineOptions.h"

#include "processor/PluginProcessor.h"
#include "tools/PatternText.h"

#include <cstdlib>

namespace greel::cli
{
const char* const machineOptionsHelp =
    "  --state FILE        start from a saved state block\n"
    "  --set id=value      a parameter in its own range (bools 0/1, choices by index); repeatable\n"
    "  --pattern HEX256    the cells, two hex digits each, track-major\n"
    "  --effects HEX128    the effect codes, one hex digit each\n"
    "  --sample T=FILE     load an audio file onto track T (0..7); repeatable\n";

namespace
{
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

std::string loadState (const std::string& path, GreelAudioProcessor& machine)
{
    juce::MemoryBlock block;
    if (! juce::File::getCurrentWorkingDirectory().getChildFile (path).loadFileAsData (block))
        return "cannot read state file '" + path + "'";
    machine.setStateInformation (block.getData(), (int) block.getSize());
    return {};
}

std::string setParameter (const std::string& assignment, GreelAudioProcessor& machine)
{
    std::string id, text;
    double value = 0.0;
    if (! splitPair (assignment, id, text) || ! parseNumber (text, value))
        return "--set wants id=number, not '" + assignment + "'";
    auto* parameter = machine.apvts.getParameter (id);
    if (parameter == nullptr)
        return "no parameter '" + id + "'";
    const auto range = parameter->getNormalisableRange();
    if (! (value >= range.start && value <= range.end))
        return "--set " + id + " must lie in " + juce::String (range.start).toStdString() + " .. "
               + juce::String (range.end).toStdString();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
    return {};
}

std::string loadSample (const std::string& assignment, GreelAudioProcessor& machine)
{
    std::string trackText, path;
    double track = -1.0;
    if (! splitPair (assignment, trackText, path) || ! parseNumber (trackText, track) || track < 0 || track > 7
        || track != (int) track)
        return "--sample wants T=FILE with T 0..7, not '" + assignment + "'";
    const int t = (int) track;
    const auto before = machine.trackKits[t];
    machine.loadTrackSample (t, juce::File::getCurrentWorkingDirectory().getChildFile (path));
    if (machine.trackKits[t] == before)
        return "'" + path + "' could not be read as a sound of 64 samples or more";
    return {};
}
} // namespace

std::string applyMachineOptions (const Args& args, GreelAudioProcessor& machine)
{
    if (args.has ("state"))
        if (auto problem = loadState (args.get ("state"), machine); ! problem.empty())
            return problem;
    for (const auto& assignment : args.all ("set"))
        if (auto problem = setParameter (assignment, machine); ! problem.empty())
            return problem;
    if (args.has ("pattern") && ! readPatternHex (args.get ("pattern"), machine.pattern))
        return "--pattern wants 256 hex digits, two per cell, each 00..7f";
    if (args.has ("effects") && ! readEffectsHex (args.get ("effects"), machine.pattern))
        return "--effects wants 128 hex digits, one per cell, each 0..9";
    for (const auto& assignment : args.all ("sample"))
        if (auto problem = loadSample (assignment, machine); ! problem.empty())
            return problem;
    return {};
}
} // namespace greel::cli
