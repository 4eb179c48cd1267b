#pragma once

#include <juce_graphics/juce_graphics.h>

namespace family
{
// The maker's one small font: "Helvetica Neue" where installed, else the closest
// installed sans, plain, at the given height with extra kerning.
juce::Font smallFont (float height, float kerning);
} // namespace family
