#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace greel
{
// Writes the beat to "Greel beat.mid" in a folder of the temporary directory that only the
// current user can write, and returns that file (also when writing failed).
juce::File writeMidiBeat (const juce::MidiFile& beat,
                          const juce::File& temp = juce::File::getSpecialLocation (juce::File::tempDirectory));
} // namespace greel
