#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

namespace greel
{
// A float sample as saved: x * 32767 clamped to +-32767 (never -32768), truncated toward zero.
short toSixteenBit (float x);
std::vector<short> toSixteenBit (const std::vector<float>& samples);

// Little-endian 16-bit samples as standard Base64.
juce::String encodeSound (const std::vector<short>& samples);

// The samples of a saved sound attribute as floats (v / 32767). Empty when the text is empty,
// not Base64, longer than any sound the machine saves, or decodes to fewer than minimumBytes.
std::vector<float> decodeSound (const juce::String& base64, size_t minimumBytes);
} // namespace greel
