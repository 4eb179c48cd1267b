/*
 * Prints the greels that greelBar grows for one track and bar from a planted row of velocities.
 * Each output line holds a step number, the grown velocity and its parent. Options land in a
 * shared GrowOptions. --cells is checked by readCells while parsing and read again by the closure
 * to fill a fresh Pattern.
 */
#include "pattern/Growth.h"
#include "tools/Command.h"
#include "tools/Options.h"

#include <memory>
#include <sstream>
#include <vector>

namespace greel::cli
{
namespace
{
// Up to sixteen comma-separated velocities 0..127, the steps of one track from step 0.
bool readCells (const std::string& text, std::vector<int>& cells)
{
    // An empty item fails, so "100,,90" is refused. Empty text yields no cells and returns false.
    // strtol skips leading spaces, so "100, 90" passes.
    std::stringstream list (text);
    std::string item;
    cells.clear();
    while (std::getline (list, item, ','))
    {
        char* end = nullptr;
        const long v = std::strtol (item.c_str(), &end, 10);
        if ((int) cells.size() >= numSteps || item.empty() || *end != '\0' || v < 0 || v > 127)
            return false;
        cells.push_back ((int) v);
    }
    return ! cells.empty();
}

struct GrowOptions
{
    long track = 0, bar = 0, length = 16;
    double greels = 0.0;
    std::string cells;
};
} // namespace

CommandRun growCommand (CLI::App& app)
{
    auto o = std::make_shared<GrowOptions>();
    addWhole (app, "--track", o->track, 0, 7, "the track", Need::required);
    addWhole (app, "--bar", o->bar, 0, 1000000, "the bar, counted from 0", Need::required);
    addWhole (app, "--length", o->length, 1, 16, "steps in a bar", Need::required);
    addNumber (app, "--greels", o->greels, 0.0, 1.0, "how much grows", Need::required);
    addText (app, "--cells", "V0,V1,...", o->cells, "the track's planted velocities from step 0, comma-separated",
             [] (const std::string& text)
             {
                 std::vector<int> cells;
                 return readCells (text, cells) ? std::string() : "'" + text + "' is not up to 16 velocities 0..127";
             },
             Need::required);

    return [o] (const Console& console)
    {
        Pattern pattern;
        std::vector<int> cells;
        // The text already passed readCells while parsing, so the result is not checked again.
        readCells (o->cells, cells);
        for (int position = 0; position < (int) cells.size(); ++position)
            pattern.setCell ((int) o->track, position, cells[(size_t) position]);

        // Every step up to numSteps is printed, whatever --length is.
        GreelCell out[numSteps];
        greelBar (pattern, (int) o->track, (int) o->bar, (int) o->length, (float) o->greels, out);
        for (int p = 0; p < numSteps; ++p)
            console.print ("%2d %.6f %d\n", p, (double) out[p].velocity, out[p].parent);
        return 0;
    };
}
} // namespace greel::cli
