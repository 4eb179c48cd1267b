#pragma once

#include <juce_core/juce_core.h>

namespace greel
{
// A beat of the library as read from its text (beats/README.md has the format): what it is
// called, what to listen for, a few settings for listings, and the whole machine it sets up as
// the plug-in saves it, so that every route (a preset, a program's menu, the command line) loads
// it the way a host loads a saved state.
struct Beat
{
    juce::String name, about;
    float tempo = 0.0f, swing = 0.0f, greels = 0.0f;
    int rate = 1, steps = 16;
    juce::MemoryBlock state;
};

// Reads a beat from its text into beat. Returns an empty string, or the first problem as
// "line N, 'word': why" (or "no 'word' line" for a missing one), leaving beat as it was.
juce::String readBeat (const juce::String& text, Beat& beat);

// The name on a beat text's name line, without reading the rest; empty when it has none.
juce::String beatNameOf (const juce::String& text);
} // namespace greel
