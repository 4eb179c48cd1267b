/*
 * Turns a typed --set assignment into a parameter change, and maps loosely typed words to
 * parameter ids. setTypedParameter looks the id up in apvts and, when it is not found, asks
 * parameterMeant for a suggestion. It then reads the value first as a choice or switch name, then
 * as a number, checks it against the parameter's range, and sets it through the normalised value.
 * Refusal messages describe what the parameter takes via whatItTakes, and for choices they may add
 * a did-you-mean built from the choice names.
 */
#include "tools/TypedParameter.h"

#include "processor/PluginProcessor.h"
#include "tools/Suggest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace greel::cli
{
namespace
{
// Names compare with case, spaces and underscores set aside, as a shell makes people type them.
juce::String plain (const juce::String& name)
{
    // Lower-cases the text and turns spaces and underscores into hyphens, so "909 Rim", "909_rim"
    // and "909-rim" compare equal.
    return name.toLowerCase().replaceCharacters (" _", "--");
}

bool parseNumber (const std::string& text, double& value)
{
    char* end = nullptr;
    // The whole text must be consumed: "3x" fails. Empty text also fails, although strtod yields 0
    // for it.
    value = std::strtod (text.c_str(), &end);
    return ! text.empty() && *end == '\0';
}

std::string plainRange (const juce::NormalisableRange<float>& range)
{
    return juce::String (range.start).toStdString() + ".." + juce::String (range.end).toStdString();
}

// A value by name: the index of a choice, or 0/1 for a switch. False when the name is not one.
bool valueOfName (juce::RangedAudioParameter& parameter, const std::string& text, double& value)
{
    // For a choice, value becomes the index of the matching name.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        for (int i = 0; i < choice->choices.size(); ++i)
            if (plain (choice->choices[i]) == plain (text))
                return (value = i), true;
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        for (const auto& [word, on] : { std::pair { "on", 1.0 }, { "true", 1.0 }, { "off", 0.0 }, { "false", 0.0 } })
            if (plain (text) == word)
                return (value = on), true;
    return false;
}

std::string whatItTakes (juce::RangedAudioParameter& parameter, const std::string& id)
{
    const auto range = parameter.getNormalisableRange();
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        return id + " takes a whole number " + plainRange (range) + " ("
               + choice->choices.joinIntoString (", ").toStdString() + ") or one of those names";
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        return id + " takes a whole number 0..1, on/off or true/false";
    // A range stepping by 1 or more is described as whole numbers.
    return id + " takes " + (range.interval >= 1.0f ? "a whole number " : "") + plainRange (range);
}
} // namespace

std::string setTypedParameter (GreelAudioProcessor& machine, const std::string& id, const std::string& text,
                               const std::string& given)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (machine.apvts.getParameter (id));
    if (parameter == nullptr)
    {
        bool exact = false;
        // Only the suggestion is used here; exact is not read.
        const auto meant = parameterMeant (machine, id, exact);
        return "--set: there is no parameter '" + id + "'" + (meant.empty() ? "" : "; did you mean " + meant + "?")
               + " (greel params lists them)";
    }
    double value = 0.0;
    const auto range = parameter->getNormalisableRange();
    const bool whole = range.interval >= 1.0f;
    std::string problem;
    // Names first: the voices "808" and "909" are names, not indices.
    if (! valueOfName (*parameter, text, value) && ! parseNumber (text, value))
        problem = "--set: '" + given + "' is not a value of " + id + "; " + whatItTakes (*parameter, id);
    else if (! (value >= range.start && value <= range.end) || (whole && value != std::floor (value)))
        problem = "--set: '" + given + "' is out of range; " + whatItTakes (*parameter, id);
    if (problem.empty())
    {
        // convertTo0to1 maps the plain value onto the 0..1 scale that setValueNotifyingHost takes.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
        return {};
    }

    // Only choice parameters get a hint, drawn from their own choice names.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        std::vector<std::string> names;
        for (const auto& name : choice->choices)
            names.push_back (name.toStdString());
        if (const auto hint = didYouMean (text, names); ! hint.empty())
            problem += "; " + hint;
    }
    return problem;
}

std::string parameterMeant (const GreelAudioProcessor& machine, const std::string& word, bool& exact)
{
    exact = false;
    std::vector<std::string> ids, names;
    for (auto* p : machine.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto id = ranged->getParameterID().toStdString();
            // Order of matching: exact id first (the only case that sets exact), then the
            // host-visible name up to 64 characters in plain form, then the nearest id, then the
            // nearest name.
            if (id == word)
                return (exact = true), id;
            if (plain (ranged->getName (64)) == plain (word))
                return id;
            ids.push_back (id);
            names.push_back (plain (ranged->getName (64)).toStdString());
        }
    if (auto id = closestWord (word, ids); ! id.empty())
        return id;
    const auto name = closestWord (plain (word).toStdString(), names);
    // ids and names are filled in step. closestWord returns an element of names itself, so its
    // position indexes the matching id.
    return name.empty() ? std::string() : ids[(size_t) (std::find (names.begin(), names.end(), name) - names.begin())];
}
} // namespace greel::cli
