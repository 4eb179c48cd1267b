/*
 * Helpers that render a beat offline and gather what it sounds like. Each render makes a fresh
 * processor, loads the given state, sets "run" on and "sync" off, prepares it, and then calls
 * processBlock in short blocks until the requested number of bars has played, keeping both
 * channels and the lowest limiter gain seen after any block. defaultState and readLibrary supply
 * the states to play: a new processor's own state, and each built-in beat parsed from its text.
 */
#include "tests/beats/BeatPlaying.h"

#include "pattern/StepEffects.h"
#include "processor/BuiltInBeats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace beattest
{
void startOwnClock (GreelAudioProcessor& machine, const juce::MemoryBlock& state, int blockSize)
{
    machine.setStateInformation (state.getData(), (int) state.getSize());
    machine.apvts.getParameter ("run")->setValueNotifyingHost (1.0f);
    machine.apvts.getParameter ("sync")->setValueNotifyingHost (0.0f);
    machine.prepareToPlay (rate, blockSize);
}

size_t barSamples (GreelAudioProcessor& machine, int bars)
{
    const double tempo = machine.apvts.getRawParameterValue ("tempo")->load();
    const int length = (int) machine.apvts.getRawParameterValue ("length")->load();
    const double stepBeats = greel::rateBeats[(int) machine.apvts.getRawParameterValue ("rate")->load()];
    // For example, with tempo 120, length 16 and a step of 0.25 beats, 4 bars are 4 × 16 × 0.25 =
    // 16 beats, which is 8 s, or 352800 samples.
    return (size_t) std::llround (bars * length * stepBeats * 60.0 / tempo * rate);
}

Played play (const juce::MemoryBlock& state, int bars)
{
    GreelAudioProcessor machine;
    startOwnClock (machine, state);
    const auto wanted = barSamples (machine, bars);
    Played out;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // Only whole blocks are rendered, so the output can run up to block − 1 samples past wanted,
    // and the RMS below includes those samples.
    while (out.left.size() < wanted)
    {
        machine.processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
        // The gain is read only after each block, so a dip inside a block is seen only if it lasts
        // until the block's end.
        out.leastGain = std::min (out.leastGain, machine.limiter.gain);
    }
    double sum = 0.0;
    for (size_t i = 0; i < out.left.size(); ++i)
        sum += 0.5 * ((double) out.left[i] * out.left[i] + (double) out.right[i] * out.right[i]);
    out.rms = (float) std::sqrt (sum / (double) out.left.size());
    return out;
}

juce::MemoryBlock defaultState()
{
    GreelAudioProcessor machine;
    juce::MemoryBlock state;
    machine.getStateInformation (state);
    return state;
}

std::vector<greel::Beat> readLibrary()
{
    std::vector<greel::Beat> beats;
    for (const auto& source : greel::builtInBeats())
    {
        greel::Beat beat;
        const auto problem = greel::readBeat (source.text, beat);
        // A parse problem fails the test but the beat is still added, so the caller still gets one
        // entry per source.
        EXPECT_EQ (problem, "") << source.file;
        beats.push_back (beat);
    }
    return beats;
}

// For example, a ratio of 0.5 gives −6.02 dB and a ratio of 2 gives +6.02 dB.
float decibels (double ratio) { return (float) (20.0 * std::log10 (ratio)); }
} // namespace beattest
