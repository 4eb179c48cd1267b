#pragma once

#include "processor/BeatFile.h"

namespace greel
{
// The LV2 preset of a beat of the library: file is the beat file's name without ".beat", the
// lasting part of the preset's URI.
juce::String lv2BeatPresetUri (const juce::String& file);

// The Turtle file of the preset (beats/<file>.ttl in the bundle): the beat's whole state as the
// plug-in's LV2 state interface stores it: the state block as text under the StateString key.
juce::String lv2BeatPreset (const juce::String& file, const Beat& beat);

// What the bundle's manifest says of the preset, so that hosts list it without reading the file.
juce::String lv2BeatManifestEntry (const juce::String& file, const Beat& beat);

// The manifest's lines before the entries: prefixes, and the StateString key described.
juce::String lv2BeatManifestHead();
} // namespace greel
