/*
 * Renders one drum hit from the engine's Hit voice to a 32-bit float stereo WAV, either a file or
 * standard output. The options fill TrackSettings and the hit's start. The hit is stepped twice: a
 * copy runs first, without output, to count samples until it stops or --seconds runs out, then the
 * real one is written in blocks of 1024 samples through WavWriter. A summary line reports the
 * length and whether --seconds cut the hit.
 */
#include "engine/Engine.h"
#include "tools/Command.h"
#include "tools/Options.h"
#include "tools/OutputFile.h"
#include "tools/WavFile.h"

#include <cmath>
#include <memory>
#include <algorithm>
#include <cstdint>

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
    // The range fits an unsigned 32-bit value, which is what start takes.
    addWhole (app, "--seed", o->seed, 0, 4294967295L, "the hit's noise seed");
    addNumber (app, "--rate", o->rate, 8000.0, 384000.0, "sample rate in Hz");
    addNumber (app, "--seconds", o->seconds, 0.0, 600.0, "longest length; the hit stops earlier when it ends",
               Need::optional, true);
    addText (app, "--out", "FILE.wav", o->out, "the 32-bit float stereo WAV file to write, or - for standard output",
             fileToWrite, Need::required);

    return [o] (const Console& console)
    {
        TrackSettings settings;
        settings.voice = (int) o->voice;
        settings.tune = (float) o->tune;
        settings.decay = (float) o->decay;
        settings.tone = (float) o->tone;
        settings.level = (float) o->level;
        settings.pan = (float) o->pan;

        std::string problem;
        // A file that cannot be opened is a refused input (exit 2), not failed work.
        auto output = OutputFile::open (o->out, problem);
        if (output == nullptr)
            return console.refuse (problem);

        // Without a kit the user-sound voice plays model 5, as a track without a sound does.
        Hit hit;
        hit.start ((int) o->track, (float) o->velocity, settings, o->rate, nullptr, -1, (unsigned) o->seed);
        // The header comes first and holds the length: a copy of the hit, played silently, finds it.
        const auto limit = (uint64_t) std::ceil (o->seconds * o->rate);
        uint64_t length = 0;
        // Stepping a copy leaves the real hit at its start for the writing loop below.
        for (auto counted = hit; counted.active && length < limit; ++length)
        {
            float l = 0.0f, r = 0.0f;
            Engine::stepVoice (counted, l, r);
        }

        WavWriter wav (output->stream(), o->rate, 32, length);
        constexpr int block = 1024;
        float left[block], right[block];
        bool written = true;
        // The loop ends at the first write that fails; finish then learns of it.
        for (uint64_t done = 0; done < length && written; done += block)
        {
            // The last block may be short: 176400 = 172 × 1024 + 272, so the final block holds 272
            // samples.
            const int count = (int) std::min<uint64_t> (block, length - done);
            for (int i = 0; i < count; ++i)
            {
                // Each sample starts from silence before stepVoice produces it.
                left[i] = right[i] = 0.0f;
                Engine::stepVoice (hit, left[i], right[i]);
            }
            written = wav.write (left, right, count);
        }
        // A non-empty message from finish is a failure to write (exit 1).
        if (const auto failed = output->finish (written && wav.complete()); ! failed.empty())
            return console.fail (failed);
        // If the hit is still active after writing, the limit cut it short.
        console.print ("%llu samples, %.6f s, %s\n", (unsigned long long) length, (double) length / o->rate,
                       hit.active ? "cut at --seconds" : "the hit ended");
        return 0;
    };
}
} // namespace greel::cli
