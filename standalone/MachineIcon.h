#pragma once

#include <juce_graphics/juce_graphics.h>

namespace greel
{
// The program's icon at size x size pixels: the first half bar of the default beat's kick,
// snare and hat rows as the machine's grid draws them, on its near-black face.
juce::Image paintMachineIcon (int size);
} // namespace greel
