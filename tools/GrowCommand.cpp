#include "pattern/Growth.h"
#include "tools/Args.h"
#include "tools/Commands.h"

#include <cstdio>
#include <sstream>

namespace greel::cli
{
int growCommand (int argc, char** argv)
{
    Args args (argc, argv, 2, {});
    for (auto* required : { "track", "bar", "length", "greels", "cells" })
        if (! args.has (required))
            return usageError (std::string ("grow needs --") + required);

    const long track = args.integer ("track", 0);
    const long bar = args.integer ("bar", 0);
    const long length = args.integer ("length", 16);
    const double greels = args.number ("greels", 0.0);
    if (! args.error().empty())
        return usageError (args.error());
    if (track < 0 || track > 7 || length < 1 || length > 16)
        return usageError ("--track must be 0..7 and --length 1..16");

    Pattern pattern;
    std::stringstream list (args.get ("cells"));
    std::string item;
    int position = 0;
    while (std::getline (list, item, ','))
    {
        char* end = nullptr;
        long v = std::strtol (item.c_str(), &end, 10);
        if (position >= numSteps || item.empty() || *end != '\0' || v < 0 || v > 127)
            return usageError ("--cells wants up to 16 comma-separated velocities 0..127");
        pattern.setCell ((int) track, position++, (int) v);
    }

    GreelCell out[numSteps];
    greelBar (pattern, (int) track, (int) bar, (int) length, (float) greels, out);
    for (int p = 0; p < numSteps; ++p)
        std::printf ("%2d %.6f %d\n", p, (double) out[p].velocity, out[p].parent);
    return 0;
}
} // namespace greel::cli
