/*
 * Lists the parameters of a freshly built processor, one row each with its ID, name, type, range,
 * default and label, as an aligned table or, with --json, as a JSON array. describe turns each
 * parameter into text, picking the branch by the parameter's concrete class, and the command
 * prints the rows in the processor's own parameter order.
 */
#include "processor/PluginProcessor.h"
#include "tools/Command.h"
#include "tools/Options.h"

#include <memory>

namespace greel::cli
{
namespace
{
struct Row
{
    juce::String id, name, type, range, def, label;
};

Row describe (juce::AudioProcessorParameter& p)
{
    Row row;
    // Only ranged parameters carry an ID; any other kind gets an empty one.
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&p);
    row.id = ranged != nullptr ? ranged->getParameterID() : juce::String();
    row.name = p.getName (64);
    row.label = p.getLabel();
    // Each branch below maps this 0..1 value back into the parameter's own units; a parameter of
    // none of these four classes keeps an empty type, range and default.
    const float defaultValue = p.getDefaultValue(); // normalised
    if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (&p))
    {
        row.type = "float";
        row.range = juce::String (f->range.start) + " to " + juce::String (f->range.end) + ", step "
                    + juce::String (f->range.interval);
        row.def = juce::String (f->convertFrom0to1 (defaultValue));
    }
    else if (auto* b = dynamic_cast<juce::AudioParameterBool*> (&p))
    {
        row.type = "bool";
        row.range = "false/true";
        row.def = defaultValue > 0.5f ? "true" : "false";
    }
    else if (auto* i = dynamic_cast<juce::AudioParameterInt*> (&p))
    {
        row.type = "int";
        row.range = juce::String (i->getRange().getStart()) + " to " + juce::String (i->getRange().getEnd()) + ", step 1";
        // Rounded, since the mapped value comes back as a float: a mapped 3.0 prints as 3.
        row.def = juce::String (juce::roundToInt (i->convertFrom0to1 (defaultValue)));
    }
    else if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (&p))
    {
        row.type = "choice";
        row.range = c->choices.joinIntoString ("|");
        auto index = juce::roundToInt (c->convertFrom0to1 (defaultValue));
        row.def = juce::String (index) + " (" + c->choices[index] + ")";
    }
    return row;
}
} // namespace

CommandRun paramsCommand (CLI::App& app)
{
    // Shared so the flag's storage outlives this function: the parser writes it, and the returned
    // run reads it afterwards.
    auto json = std::make_shared<bool> (false);
    addFlag (app, "--json", *json, "print them as JSON");
    return [json] (const Console& console)
    {
        GreelAudioProcessor processor;
        std::vector<Row> rows;
        for (auto* p : processor.getParameters())
            rows.push_back (describe (*p));

        auto& out = console.out;
        if (*json)
        {
            juce::Array<juce::var> list;
            for (const auto& r : rows)
            {
                auto* object = new juce::DynamicObject();
                object->setProperty ("id", r.id);
                object->setProperty ("name", r.name);
                object->setProperty ("type", r.type);
                object->setProperty ("range", r.range);
                object->setProperty ("default", r.def);
                object->setProperty ("label", r.label);
                list.add (juce::var (object));
            }
            out << juce::JSON::toString (juce::var (list)).toStdString() << "\n";
            return 0;
        }

        auto column = [] (const juce::String& text, int width) {
            // Pads to the width with at least one space, so a text as long as its column or longer
            // still stays apart from the next and pushes later columns right: "id" in 9 gets 7
            // spaces, a 12-character name in 9 gets 1.
            return std::string (text.toStdString()) + std::string ((size_t) std::max (1, width - text.length()), ' ');
        };
        out << column ("#", 4) << column ("id", 9) << column ("name", 20) << column ("type", 8) << column ("range", 60)
            << column ("default", 14) << "label\n";
        // The # column is the parameter's index in getParameters order.
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& r = rows[i];
            out << column (juce::String ((int) i), 4) << column (r.id, 9) << column (r.name, 20) << column (r.type, 8)
                << column (r.range, 60) << column (r.def, 14) << r.label.toStdString() << "\n";
        }
        return 0;
    };
}
} // namespace greel::cli
