/*
 * Lists the built-in beats, either as a padded table or as a JSON array. Each beat is read from
 * its text with readBeat. The --json flag is kept in a shared bool, so the returned closure sees
 * the value that parsing set. Every beat is read before anything prints, so one that fails stops
 * the command with a failure (exit 1) naming its file, and no partial list appears.
 */
#include "processor/BeatFile.h"
#include "processor/BuiltInBeats.h"
#include "processor/TrackSlots.h"
#include "tools/Command.h"
#include "tools/Options.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace greel::cli
{
namespace
{
// A setting as the beat file wrote it, in the parameter's own steps (0.6, not 0.59999996).
juce::var stepped (float value, double perUnit) { return std::round (value * perUnit) / perUnit; }

void printJson (const Console& console, const std::vector<std::pair<const BeatText*, Beat>>& beats)
{
    juce::Array<juce::var> list;
    for (const auto& [source, beat] : beats)
    {
        // Wrapping the object in a juce::var hands it to the var's reference count, so the list
        // owns it and nothing deletes it here.
        auto* object = new juce::DynamicObject();
        object->setProperty ("beat", source->file);
        object->setProperty ("name", beat.name);
        object->setProperty ("tempo", stepped (beat.tempo, 10));
        object->setProperty ("swing", stepped (beat.swing, 100));
        object->setProperty ("greels", stepped (beat.greels, 100));
        object->setProperty ("rate", rateNames[beat.rate]);
        object->setProperty ("steps", beat.steps);
        object->setProperty ("about", beat.about);
        list.add (juce::var (object));
    }
    console.out << juce::JSON::toString (juce::var (list)).toStdString() << "\n";
}

void printTable (const Console& console, const std::vector<std::pair<const BeatText*, Beat>>& beats)
{
    // The header is the first row, so the column widths below also fit the titles.
    std::vector<juce::StringArray> rows { { "BEAT", "NAME", "TEMPO", "SWING", "RATE", "STEPS", "WHAT TO LISTEN FOR" } };
    // Tempo keeps one decimal unless it is ".0" (120.0 prints "120", 92.5 stays "92.5"). Swing is
    // shown as a whole percent (0.6 prints "60 %").
    for (const auto& [source, beat] : beats)
        rows.push_back ({ source->file, beat.name, juce::String (beat.tempo, 1).upToLastOccurrenceOf (".0", false, false),
                          juce::String (juce::roundToInt (beat.swing * 100.0f)) + " %", rateNames[beat.rate],
                          juce::String (beat.steps), beat.about });
    // Columns as wide as their widest word; what to listen for runs on to the line's end.
    std::vector<int> widths (rows.front().size(), 0);
    // Each width is the longest cell plus 2 for a two-space gap; for example, "TEMPO" (5) over
    // "120" gives 7.
    for (const auto& row : rows)
        for (int c = 0; c < row.size(); ++c)
            widths[(size_t) c] = std::max (widths[(size_t) c], row[c].length() + 2);
    for (const auto& row : rows)
    {
        juce::String line;
        // Stopping before the last cell leaves the description unpadded, so lines carry no
        // trailing spaces.
        for (int c = 0; c + 1 < row.size(); ++c)
            line << row[c].paddedRight (' ', widths[(size_t) c]);
        console.out << line.toStdString() << row[row.size() - 1].toStdString() << "\n";
    }
}
} // namespace

CommandRun beatsCommand (CLI::App& app)
{
    // A shared bool outlives this function, so the parser can still write into it and the closure
    // can read it after parsing.
    auto json = std::make_shared<bool> (false);
    addFlag (app, "--json", *json, "print them as JSON (swing and greels from 0 to 1)");
    footer (app, "Each plays with --beat BEAT (or --beat NAME) in render, midi, state and snapshot.\n"
                 "TEMPO is what the machine plays at on its own clock; a host that it follows sets its own.");
    return [json] (const Console& console)
    {
        std::vector<std::pair<const BeatText*, Beat>> beats;
        for (const auto& source : builtInBeats())
        {
            Beat beat;
            // readBeat reports success with an empty message; any text means the beat did not
            // read.
            if (auto problem = readBeat (source.text, beat); problem.isNotEmpty())
                return console.fail (source.file.toStdString() + ": " + problem.toStdString());
            beats.emplace_back (&source, std::move (beat));
        }
        if (*json)
            printJson (console, beats);
        else
            printTable (console, beats);
        return 0;
    };
}
} // namespace greel::cli
