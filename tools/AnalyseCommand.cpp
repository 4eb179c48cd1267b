/*
 * Adds the analyse command. It reads a recording, averages its channels to mono and keeps the
 * first two channels as left and right. It hands these to Kit::analyse and prints the resulting
 * slices and per-track assignments either as plain columns or as JSON. The options live in a
 * shared object that the command-line parser fills and the returned run function reads later.
 */
#include "tools/Command.h"
#include "tools/Options.h"
#include "usersound/Kit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace greel::cli
{
namespace
{
// Indexed by track number 0 to 7, in the same order in which kit.assigned and kit.assignedScore
// are read below.
const char* const drumNames[8] = { "kick", "snare", "hat", "open hat", "tom", "clap", "rim", "perc" };

struct Sound
{
    std::vector<float> mono, left, right;
    // rate stays 0 until a file has been read.
    double rate = 0.0;
};

// The whole file: mono is the mean of all channels, left and right the first two of a multi-channel file.
bool readSound (const juce::File& file, Sound& sound)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // Only a file no registered format can open fails here; a file that opens with zero length
    // still returns true with empty vectors.
    if (reader == nullptr)
        return false;

    // The length is narrowed to int because the buffer and the read call take int sample counts.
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
        // Each mono sample is the plain mean, so a stereo pair at 0.5 and -0.5 gives 0.
        sound.mono[(size_t) i] = sum / (float) channels;
    }
    // A single-channel file leaves left and right empty.
    if (channels > 1)
    {
        sound.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        sound.right.assign (buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }
    return true;
}

void printText (const Console& console, const Kit& kit)
{
    console.print ("slice start length peak strength centroid bands flatness periodicity pitch decay attack bursts\n");
    for (size_t i = 0; i < kit.slices.size(); ++i)
    {
        const auto& s = kit.slices[i];
        // The five bands are printed as one comma-joined field, so each row stays space-separated
        // like the header.
        console.print ("%zu %d %d %.6f %.6f %.2f %.4f,%.4f,%.4f,%.4f,%.4f %.6f %.4f %.2f %.4f %.4f %d\n", i, s.start,
                     s.length, (double) s.peak, (double) s.strength, (double) s.centroid, (double) s.bands[0],
                     (double) s.bands[1], (double) s.bands[2], (double) s.bands[3], (double) s.bands[4],
                     (double) s.flatness, (double) s.periodicity, (double) s.pitch, (double) s.decay,
                     (double) s.attack, s.bursts);
    }
    console.print ("track slice score\n");
    for (int t = 0; t < 8; ++t)
        console.print ("%s %d %.4f\n", drumNames[t], kit.assigned[(size_t) t], (double) kit.assignedScore[(size_t) t]);
}

void printJson (const Console& console, const Kit& kit)
{
    console.print ("{\"rate\": %.1f, \"samples\": %zu, \"slices\": [", kit.rate, kit.mono.size());
    for (size_t i = 0; i < kit.slices.size(); ++i)
    {
        const auto& s = kit.slices[i];
        // The separator is printed before every entry except the first, so the array never ends in
        // a trailing comma.
        console.print ("%s\n  {\"start\": %d, \"length\": %d, \"peak\": %.6f, \"strength\": %.6f, \"centroid\": %.3f, "
                     "\"bands\": [%.6f, %.6f, %.6f, %.6f, %.6f], \"flatness\": %.6f, \"periodicity\": %.6f, "
                     "\"pitch\": %.3f, \"decay\": %.6f, \"attack\": %.6f, \"bursts\": %d}",
                     i == 0 ? "" : ",", s.start, s.length, (double) s.peak, (double) s.strength, (double) s.centroid,
                     (double) s.bands[0], (double) s.bands[1], (double) s.bands[2], (double) s.bands[3],
                     (double) s.bands[4], (double) s.flatness, (double) s.periodicity, (double) s.pitch,
                     (double) s.decay, (double) s.attack, s.bursts);
    }
    console.print ("],\n \"tracks\": [");
    for (int t = 0; t < 8; ++t)
        console.print ("%s\n  {\"track\": \"%s\", \"slice\": %d, \"score\": %.6f}", t == 0 ? "" : ",", drumNames[t],
                     kit.assigned[(size_t) t], (double) kit.assignedScore[(size_t) t]);
    console.print ("]}\n");
}
} // namespace

CommandRun analyseCommand (CLI::App& app)
{
    struct AnalyseOptions
    {
        std::string file;
        bool json = false;
    };
    // Shared so the returned function keeps the options alive after this function returns; the
    // parser writes into them before that function runs.
    auto o = std::make_shared<AnalyseOptions>();
    addText (app, "file", "FILE", o->file, "the recording (WAV, AIFF, FLAC, Ogg, MP3)", existingFile, Need::required);
    addFlag (app, "--json", o->json, "print the slices and tracks as JSON");

    return [o] (const Console& console)
    {
        Sound sound;
        // A relative path is resolved against the current working directory.
        if (! readSound (juce::File::getCurrentWorkingDirectory().getChildFile (o->file), sound))
            return console.refuse ("cannot read '" + o->file + "' as a sound");

        Kit kit;
        // The buffers are moved into the kit, so sound's vectors must not be relied on afterwards.
        kit.analyse (std::move (sound.mono), sound.rate, std::move (sound.left), std::move (sound.right));
        if (o->json)
            printJson (console, kit);
        else
            printText (console, kit);
        return 0;
    };
}
} // namespace greel::cli
