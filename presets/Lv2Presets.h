#pragma once

#include "processor/BeatFile.h"

namespace greel
{
// The LV2 preset of a beat of the library: file is the beat file's name without ".beat", the
// lasting part of the preset's URI.
juce::String lv2BeatPresetUri (const juce::String& file);

// The preset's entry in the bundle's manifest: its name, and the beat's whole state as the
// plug-in's LV2 state interface stores it (the state block as text under the StateString key).
// The state is in the manifest itself, not in a file of its own: jalv 1.6.6 applies a preset from
// what it loaded at start-up and never reads a preset's rdfs:seeAlso file.
juce::String lv2BeatManifestEntry (const juce::String& file, const Beat& beat);

// The manifest's lines before the entries: prefixes, and the StateString key described.
juce::String lv2BeatManifestHead();
} // namespace greel
