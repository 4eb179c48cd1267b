/*
 * Runs the command line inside the test process with its output and error streams captured, and
 * reads a WAV it wrote back into memory along with its format.
 */
#pragma once

#include "tools/Cli.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace clitest
{
struct Outcome
{
    int code = -1;
    std::string out, err;
};

// Runs the greel command line in this process, as the tool runs it with these words.
inline Outcome greel (std::vector<std::string> words)
{
    // The program name goes first as argv[0], as a shell passes it.
    words.insert (words.begin(), "greel");
    std::vector<const char*> argv;
    for (const auto& word : words)
        argv.push_back (word.c_str());
    std::ostringstream out, err;
    Outcome outcome;
    outcome.code = greel::cli::run ((int) argv.size(), argv.data(), out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

struct Wav
{
    double rate = 0.0;
    unsigned bits = 0, channels = 0;
    bool floating = false;
    juce::AudioBuffer<float> samples;
};

inline Wav readWav (const juce::File& file)
{
    Wav wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    // A file that cannot be read gives a Wav with rate 0 and no samples.
    if (reader == nullptr)
        return wav;
    wav.rate = reader->sampleRate;
    wav.bits = reader->bitsPerSample;
    wav.channels = reader->numChannels;
    wav.floating = reader->usesFloatingPointData;
    wav.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&wav.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return wav;
}
} // namespace clitest
