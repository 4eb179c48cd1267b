#pragma once

#include <juce_core/juce_core.h>

namespace greel
{
// The class ID a VST3 host knows the machine's processor by, as .vstpreset files write it: the
// 16 bytes of JUCE's component ID for the plug-in's manufacturer and plug-in codes, in hex.
juce::String vst3ComponentClassId();

// A .vstpreset file (the VST3 SDK's preset format): the header, the processor's state as its
// one chunk, and the list of chunks. The state is what the processor takes in setState, so a host
// that opens the file hands it the machine's own state block.
juce::MemoryBlock vstPresetFile (const juce::String& classId, const juce::MemoryBlock& state);
} // namespace greel
