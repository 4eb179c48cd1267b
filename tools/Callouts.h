#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace greel::cli
{
// A numbered marker drawn beside a place of the screen, joined to it by a short line.
struct Callout
{
    int number = 0;
    juce::Point<float> at;     // the place, in base coordinates
    juce::Point<float> toward; // unit direction from the place to the marker
    float gap = 0.0f;          // the leader's end: this far from the place, at the edge of what it marks
};

// Reads "--annotate" text: places separated by commas, numbered 1, 2, ... in order. A place is a
// name (play, tempo, rate, voice, voice-left, voice-right, sound-clear, pitch, tone, pan, greels, swing, level, midi, file,
// clear, classic, counts, resize, browser-close, browser-places, browser-parent, browser-list,
// browser-hint), glyph:T, mute:T, solo:T, clear:T, cell:ROW:STEP, or at:X:Y. "N=" before a place
// gives it number N (the next ones count on from there); "/n", "/ne", "/e", "/se", "/s", "/sw",
// "/w" or "/nw" after it says on which side the marker sits.
std::vector<Callout> readCallouts (const std::string& text, std::string& problem);

// Draws the callouts on a picture of the screen drawn at `scale`.
void drawCallouts (juce::Image& picture, const std::vector<Callout>& callouts, float scale);
} // namespace greel::cli
