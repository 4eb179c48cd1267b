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

// Reads "--annotate" text, places separated by commas and numbered in order, as calloutGuide()
// tells a person to write them. `problem` says why the text is refused.
std::vector<Callout> readCallouts (const std::string& text, std::string& problem);

// How to write places for --annotate, for the command's help.
std::string calloutGuide();

// Draws the callouts on a picture of the screen drawn at `scale`.
void drawCallouts (juce::Image& picture, const std::vector<Callout>& callouts, float scale);
} // namespace greel::cli
