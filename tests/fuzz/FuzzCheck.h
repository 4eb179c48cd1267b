#pragma once

#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fuzz
{
// A broken promise is a crash, so the fuzzer keeps the input that showed it.
inline void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "broken: %s\n", what);
        std::abort();
    }
}

// One block with a note on every track, so every installed sound is played from its first sample.
inline void playEveryTrack (GreelAudioProcessor& machine)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int t = 0; t < 8; ++t)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + t, (juce::uint8) 127), 8 * t);
    machine.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            require (std::isfinite (buffer.getSample (c, i)), "finite output");
}

// A published kit the audio thread can play without reading past its signals.
inline void requireSoundKit (const greel::Kit* kit)
{
    if (kit == nullptr)
        return;
    require (kit->rate > 0.0 && std::isfinite (kit->rate), "kit rate");
    require (kit->left.size() == kit->right.size(), "left and right agree");
    require (kit->left.empty() || kit->left.size() == kit->mono.size(), "stereo as long as mono");
    for (const auto& slice : kit->slices)
        require (slice.start >= 0 && slice.length >= 0
                     && (size_t) slice.start + (size_t) slice.length <= kit->mono.size(),
                 "slice inside the signal");
}
} // namespace fuzz
