#include "processor/BeatFile.h"
#include "processor/BuiltInBeats.h"
#include "processor/TrackSlots.h"
#include "tools/Command.h"
#include "tools/Options.h"

#include <algorithm>
#include <vector>

namespace greel::cli
{
CommandRun beatsCommand (CLI::App& app)
{
    footer (app, "Each plays with --beat BEAT (or --beat NAME) in render, midi, state and snapshot.\n"
                 "TEMPO is what the machine plays at on its own clock; a host that it follows sets its own.");
    return [] (const Console& console)
    {
        std::vector<juce::StringArray> rows { { "BEAT", "NAME", "TEMPO", "SWING", "RATE", "STEPS", "WHAT TO LISTEN FOR" } };
        for (const auto& source : builtInBeats())
        {
            Beat beat;
            if (auto problem = readBeat (source.text, beat); problem.isNotEmpty())
                return console.fail (source.file.toStdString() + ": " + problem.toStdString());
            rows.push_back ({ source.file, beat.name, juce::String (beat.tempo, 1).upToLastOccurrenceOf (".0", false, false),
                              juce::String (juce::roundToInt (beat.swing * 100.0f)) + " %", rateNames[beat.rate],
                              juce::String (beat.steps), beat.about });
        }
        // Columns as wide as their widest word; what to listen for runs on to the line's end.
        std::vector<int> widths (rows.front().size(), 0);
        for (const auto& row : rows)
            for (int c = 0; c < row.size(); ++c)
                widths[(size_t) c] = std::max (widths[(size_t) c], row[c].length() + 2);
        for (const auto& row : rows)
        {
            juce::String line;
            for (int c = 0; c + 1 < row.size(); ++c)
                line << row[c].paddedRight (' ', widths[(size_t) c]);
            console.out << line.toStdString() << row[row.size() - 1].toStdString() << "\n";
        }
        return 0;
    };
}
} // namespace greel::cli
