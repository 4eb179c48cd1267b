#pragma once

#include <juce_graphics/juce_graphics.h>

namespace greel
{
// The one font of the editor, the pads, the MIDI handle and the browser.
juce::Font small (float height, float kerning);
} // namespace greel
