#pragma once

#include <juce_graphics/juce_graphics.h>

namespace family
{
// The maker's one small font: "Helvetica Neue" where installed, else the system's sans of the
// same measures (Arial on Windows, Nimbus Sans elsewhere), else the default sans; plain, at the
// given height with extra kerning.
juce::Font smallFont (float height, float kerning);
} // namespace family
