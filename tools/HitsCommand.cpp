/*
 * Lists the hits the pattern makes step by step: for each step from 0 and each track it asks
 * stepHit for that cell's hit and prints one line per hit with a velocity above zero, giving step,
 * track, velocity and 1 or 0 for grown. The machine is built fresh each run, so without --pattern
 * the listing is of the beat its constructor plants.
 */
#include "pattern/StepHit.h"
#include "processor/PluginProcessor.h"
#include "tools/Command.h"
#include "tools/Options.h"
#include "tools/PatternText.h"

#include <memory>

namespace greel::cli
{
namespace
{
struct HitsOptions
{
    long length = 16, steps = 16;
    double greels = 0.35;
    std::string pattern;
};
} // namespace

CommandRun hitsCommand (CLI::App& app)
{
    // Held in a shared pointer so the returned run can still read the values that parsing writes
    // after this function has returned.
    auto o = std::make_shared<HitsOptions>();
    addWhole (app, "--length", o->length, 4, 16, "steps in a bar");
    addNumber (app, "--greels", o->greels, 0.0, 1.0, "how much grows");
    addWhole (app, "--steps", o->steps, 0, 1000000, "steps to list from step 0");
    addText (app, "--pattern", "HEX256", o->pattern,
             "the cells, two hex digits each (00..7f), track-major; default the default beat", patternHexProblem);

    return [o] (const Console& console)
    {
        GreelAudioProcessor machine; // its constructor plants the default beat
        if (! o->pattern.empty())
            readPatternHex (o->pattern, machine.pattern);

        console.out << "step track velocity grown\n";
        // With --steps 0 only the heading is printed.
        for (long s = 0; s < o->steps; ++s)
            for (int t = 0; t < numTracks; ++t)
            {
                const auto hit = stepHit (machine.pattern, t, s, (int) o->length, (float) o->greels);
                // Cells with zero velocity make no line.
                if (hit.velocity > 0.0f)
                    console.print ("%ld %d %.6f %d\n", s, t, (double) hit.velocity, hit.grown ? 1 : 0);
            }
        return 0;
    };
}
} // namespace greel::cli
