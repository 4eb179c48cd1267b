#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace greel
{
// A beat file as the build embedded it from beats/: every program carries the library, so it
// needs no data folder beside it and always offers the beats it was built with.
struct BeatText
{
    juce::String file; // its file name without ".beat": the beat's lasting identity (preset URIs)
    juce::String name; // the name its text gives, as menus show it
    juce::String text;
};

// The library's beat files, in the order of their names (ignoring case), as menus and listings
// show them.
const std::vector<BeatText>& builtInBeats();

// The built-in beat a person named: its file name, or the name its text gives, in any case.
// Null when there is none.
const BeatText* findBuiltInBeat (const juce::String& name);
} // namespace greel
