#include "engine/Engine.h"
#include "tools/Args.h"
#include "tools/Commands.h"
#include "tools/WavFile.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace greel::cli
{
int hitCommand (int argc, char** argv)
{
    Args args (argc, argv, 2, {});
    for (auto* required : { "track", "voice", "out" })
        if (! args.has (required))
            return usageError (std::string ("hit needs --") + required);

    const long track = args.integer ("track", 0);
    TrackSettings settings;
    settings.voice = (int) args.integer ("voice", 0);
    settings.tune = (float) args.number ("tune", 0.0);
    settings.decay = (float) args.number ("decay", 1.0);
    settings.tone = (float) args.number ("tone", 0.8);
    settings.level = (float) args.number ("level", 1.0);
    settings.pan = (float) args.number ("pan", 0.0);
    const double velocity = args.number ("velocity", 1.0);
    const long seed = args.integer ("seed", 1);
    const double rate = args.number ("rate", 44100.0);
    const double seconds = args.number ("seconds", 4.0);
    if (! args.error().empty())
        return usageError (args.error());
    if (track < 0 || track > 7 || settings.voice < 0 || settings.voice > 6)
        return usageError ("--track must be 0..7 and --voice 0..6");
    if (! (rate >= 8000.0 && rate <= 384000.0) || ! (seconds > 0.0 && seconds <= 600.0))
        return usageError ("--rate must be 8000..384000 and --seconds above 0, at most 600");

    // Without a kit the user-sound voice plays model 5, as a track without a sound does.
    Hit hit;
    hit.start ((int) track, (float) velocity, settings, rate, nullptr, -1, (unsigned) seed);
    const auto limit = (size_t) std::ceil (seconds * rate);
    std::vector<float> left, right;
    while (hit.active && left.size() < limit)
    {
        float l = 0.0f, r = 0.0f;
        Engine::stepVoice (hit, l, r);
        left.push_back (l);
        right.push_back (r);
    }

    const auto problem = writeStereoWav (args.get ("out"), rate, left, right);
    if (! problem.empty())
    {
        std::fprintf (stderr, "greel hit: %s\n", problem.c_str());
        return 1;
    }

    std::printf ("%zu samples, %.6f s, %s\n", left.size(), (double) left.size() / rate,
                 hit.active ? "cut at --seconds" : "the hit ended");
    return 0;
}
} // namespace greel::cli
