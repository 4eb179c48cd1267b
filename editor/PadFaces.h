#pragma once

#include <juce_graphics/juce_graphics.h>

// The pads' glyphs and read-outs. Draw functions take the glyph centre, the normalised
// sideways and upward values and the glow; text functions take the values in the
// parameters' own units (sideways, upward).
namespace greel::padFaces
{
void drawPitch (juce::Graphics&, juce::Point<float> c, float x, float y, float glow);
void drawTone (juce::Graphics&, juce::Point<float> c, float x, float y, float glow);
void drawPan (juce::Graphics&, juce::Point<float> c, float x, float y, float glow);
void drawGreels (juce::Graphics&, juce::Point<float> c, float x, float y, float glow);
void drawSwing (juce::Graphics&, juce::Point<float> c, float x, float y, float glow);
void drawLevel (juce::Graphics&, juce::Point<float> c, float x, float y, float glow);

juce::String textPitch (float tune, float decay);
juce::String textTone (float tone, float level);
juce::String textPan (float pan, float unused);
juce::String textGreels (float unused, float greels);
juce::String textSwing (float unused, float swing);
juce::String textLevel (float unused, float level);
} // namespace greel::padFaces
