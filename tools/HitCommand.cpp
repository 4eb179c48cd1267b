#include "engine/Engine.h"
#include "tools/Command.h"
#include "tools/Options.h"
#include "tools/WavFile.h"

#include <cmath>
#include <memory>
#include <vector>

namespace greel::cli
{
namespace
{
struct HitOptions
{
    long track = 0, voice = 0, seed = 1;
    double velocity = 1.0, tune = 0.0, decay = 1.0, tone = 0.8, level = 1.0, pan = 0.0;
    double rate = 44100.0, seconds = 4.0;
    std::string out;
};
} // namespace

CommandRun hitCommand (CLI::App& app)
{
    auto o = std::make_shared<HitOptions>();
    addWhole (app, "--track", o->track, 0, 7, "the track whose drum plays", Need::required);
    addWhole (app, "--voice", o->voice, 0, 6, "the drum model; 6 (a user sound) plays model 5 here", Need::required);
    addNumber (app, "--velocity", o->velocity, 0.0, 1.0, "how hard");
    addNumber (app, "--tune", o->tune, -24.0, 24.0, "semitones");
    addNumber (app, "--decay", o->decay, 0.05, 4.0, "length factor");
    addNumber (app, "--tone", o->tone, 0.0, 1.0, "dark to bright");
    addNumber (app, "--level", o->level, 0.0, 2.0, "gain");
    addNumber (app, "--pan", o->pan, -1.0, 1.0, "left to right");
    addWhole (app, "--seed", o->seed, 0, 4294967295L, "the hit's noise seed");
    addNumber (app, "--rate", o->rate, 8000.0, 384000.0, "sample rate in Hz");
    addNumber (app, "--seconds", o->seconds, 0.0, 600.0, "longest length; the hit stops earlier when it ends",
               Need::optional, true);
    addText (app, "--out", "FILE.wav", o->out, "the 32-bit float stereo WAV file to write", fileToWrite, Need::required);

    return [o] (const Console& console)
    {
        TrackSettings settings;
        settings.voice = (int) o->voice;
        settings.tune = (float) o->tune;
        settings.decay = (float) o->decay;
        settings.tone = (float) o->tone;
        settings.level = (float) o->level;
        settings.pan = (float) o->pan;

        // Without a kit the user-sound voice plays model 5, as a track without a sound does.
        Hit hit;
        hit.start ((int) o->track, (float) o->velocity, settings, o->rate, nullptr, -1, (unsigned) o->seed);
        const auto limit = (size_t) std::ceil (o->seconds * o->rate);
        std::vector<float> left, right;
        while (hit.active && left.size() < limit)
        {
            float l = 0.0f, r = 0.0f;
            Engine::stepVoice (hit, l, r);
            left.push_back (l);
            right.push_back (r);
        }

        if (const auto problem = writeStereoWav (o->out, o->rate, left, right); ! problem.empty())
            return console.fail (problem);
        console.print ("%zu samples, %.6f s, %s\n", left.size(), (double) left.size() / o->rate,
                       hit.active ? "cut at --seconds" : "the hit ended");
        return 0;
    };
}
} // namespace greel::cli
