#include "pattern/StepHit.h"
#include "processor/PluginProcessor.h"
#include "tools/Args.h"
#include "tools/Commands.h"
#include "tools/PatternText.h"

#include <cstdio>

namespace greel::cli
{
int hitsCommand (int argc, char** argv)
{
    Args args (argc, argv, 2, {});
    const long length = args.integer ("length", 16);
    const double greels = args.number ("greels", 0.35);
    const long steps = args.integer ("steps", 16);
    if (! args.error().empty())
        return usageError (args.error());
    if (length < 4 || length > 16 || steps < 0)
        return usageError ("--length must be 4..16 and --steps not negative");

    GreelAudioProcessor machine; // its constructor plants the default beat
    if (args.has ("pattern") && ! readPatternHex (args.get ("pattern"), machine.pattern))
        return usageError ("--pattern wants 256 lowercase hex digits, two per cell, each 00..7f");

    std::printf ("step track velocity grown\n");
    for (long s = 0; s < steps; ++s)
        for (int t = 0; t < numTracks; ++t)
        {
            auto hit = stepHit (machine.pattern, t, s, (int) length, (float) greels);
            if (hit.velocity > 0.0f)
                std::printf ("%ld %d %.6f %d\n", s, t, (double) hit.velocity, hit.grown ? 1 : 0);
        }
    return 0;
}
} // namespace greel::cli
