#include "tools/Args.h"
#include "tools/Commands.h"
#include "usersound/Kit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <memory>

namespace greel::cli
{
namespace
{
const char* const drumNames[8] = { "kick", "snare", "hat", "open hat", "tom", "clap", "rim", "perc" };

struct Sound
{
    std::vector<float> mono, left, right;
    double rate = 0.0;
};

// The whole file: mono is the mean of all channels, left and right the first two of a multi-channel file.
bool readSound (const juce::File& file, Sound& sound)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;

    const int n = (int) reader->lengthInSamples;
    const int channels = (int) reader->numChannels;
    juce::AudioBuffer<float> buffer (channels, n);
    reader->read (&buffer, 0, n, 0, true, true);

    sound.rate = reader->sampleRate;
    sound.mono.assign ((size_t) n, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += buffer.getSample (c, i);
        sound.mono[(size_t) i] = sum / (float) channels;
    }
    if (channels > 1)
    {
        sound.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        sound.right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }
    return true;
}

void printText (const Kit& kit)
{
    std::printf ("slice start length peak strength centroid bands flatness periodicity pitch decay attack bursts\n");
    for (size_t i = 0; i < kit.slices.size(); ++i)
    {
        const auto& s = kit.slices[i];
        std::printf ("%zu %d %d %.6f %.6f %.2f %.4f,%.4f,%.4f,%.4f,%.4f %.6f %.4f %.2f %.4f %.4f %d\n", i, s.start,
                     s.length, (double) s.peak, (double) s.strength, (double) s.centroid, (double) s.bands[0],
                     (double) s.bands[1], (double) s.bands[2], (double) s.bands[3], (double) s.bands[4],
                     (double) s.flatness, (double) s.periodicity, (double) s.pitch, (double) s.decay,
                     (double) s.attack, s.bursts);
    }
    std::printf ("track slice score\n");
    for (int t = 0; t < 8; ++t)
        std::printf ("%s %d %.4f\n", drumNames[t], kit.assigned[(size_t) t], (double) kit.assignedScore[(size_t) t]);
}

void printJson (const Kit& kit)
{
    std::printf ("{\"rate\": %.1f, \"samples\": %zu, \"slices\": [", kit.rate, kit.mono.size());
    for (size_t i = 0; i < kit.slices.size(); ++i)
    {
        const auto& s = kit.slices[i];
        std::printf ("%s\n  {\"start\": %d, \"length\": %d, \"peak\": %.6f, \"strength\": %.6f, \"centroid\": %.3f, "
                     "\"bands\": [%.6f, %.6f, %.6f, %.6f, %.6f], \"flatness\": %.6f, \"periodicity\": %.6f, "
                     "\"pitch\": %.3f, \"decay\": %.6f, \"attack\": %.6f, \"bursts\": %d}",
                     i == 0 ? "" : ",", s.start, s.length, (double) s.peak, (double) s.strength, (double) s.centroid,
                     (double) s.bands[0], (double) s.bands[1], (double) s.bands[2], (double) s.bands[3],
                     (double) s.bands[4], (double) s.flatness, (double) s.periodicity, (double) s.pitch,
                     (double) s.decay, (double) s.attack, s.bursts);
    }
    std::printf ("],\n \"tracks\": [");
    for (int t = 0; t < 8; ++t)
        std::printf ("%s\n  {\"track\": \"%s\", \"slice\": %d, \"score\": %.6f}", t == 0 ? "" : ",", drumNames[t],
                     kit.assigned[(size_t) t], (double) kit.assignedScore[(size_t) t]);
    std::printf ("]}\n");
}
} // namespace

int analyseCommand (int argc, char** argv)
{
    if (argc < 3 || juce::String (argv[2]).startsWith ("--"))
        return usageError ("analyse wants a file: greel analyse FILE [--json]");
    Args args (argc, argv, 3, { "json" });
    if (! args.error().empty())
        return usageError (args.error());

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    Sound sound;
    if (! readSound (file, sound))
    {
        std::fprintf (stderr, "greel: cannot read '%s'\n", argv[2]);
        return 1;
    }

    Kit kit;
    kit.analyse (std::move (sound.mono), sound.rate, std::move (sound.left), std::move (sound.right));
    if (args.has ("json"))
        printJson (kit);
    else
        printText (kit);
    return 0;
}
} // namespace greel::cli
