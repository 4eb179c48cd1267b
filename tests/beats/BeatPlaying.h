#pragma once

#include "processor/BeatFile.h"
#include "processor/PluginProcessor.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace beattest
{
// What a beat sounds like on the machine's own clock at 44.1 kHz.
struct Played
{
    std::vector<float> left, right;
    float leastGain = 1.0f; // the limiter's gain at its lowest
    float rms = 0.0f;
};

constexpr double rate = 44100.0;
constexpr int block = 32; // short, so the limiter's gain is seen at nearly every moment

// Loads the state into the machine and starts its own clock, ignoring any host.
void startOwnClock (GreelAudioProcessor& machine, const juce::MemoryBlock& state, int blockSize = block);
// The samples a number of the machine's bars last, as its parameters now say.
size_t barSamples (GreelAudioProcessor& machine, int bars);

Played play (const juce::MemoryBlock& state, int bars);
juce::MemoryBlock defaultState();
// Every built-in beat, read from its text.
std::vector<greel::Beat> readLibrary();

float decibels (double ratio);
} // namespace beattest
