/*
 * Draws the pads' glyphs and formats their read-outs. The draw functions map normalised 0–1 values
 * onto shape geometry, with alpha scaled by the glow, and the text functions format values already
 * in their own units. branch draws a recursive tree for the greels glyph, with deeper levels
 * shorter and fainter.
 */
#include "editor/PadFaces.h"

#include <cmath>

namespace greel::padFaces
{
namespace
{
void white (juce::Graphics& g, float alpha)
{
    // Alpha is clamped to 0–1, so glow products outside that range stay valid.
    g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
}

void disc (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
}

void ring (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness)
{
    g.drawEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f, thickness);
}

juce::String percent (float value)
{
    // 0.42 gives "42%".
    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

juce::String oneDecimal (float value)
{
    return juce::String (value, 1);
}

void branch (juce::Graphics& g, juce::Point<float> p, float angle, float length, int depth, float glow)
{
    // Angle 0 points straight up: sin gives the sideways step and −cos gives the rise.
    const juce::Point<float> end (p.x + length * std::sin (angle), p.y - length * std::cos (angle));
    white (g, (0.15f * (float) depth + 0.35f) * glow);
    g.drawLine ({ p, end }, 1.2f);

    // Each level splits into two branches at ±0.55 radians, 0.68 times as long. Depth d draws 2^d
    // − 1 lines, and the brightness 0.15·depth + 0.35 dims toward the tips.
    if (depth > 1)
    {
        branch (g, end, angle - 0.55f, 0.68f * length, depth - 1, glow);
        branch (g, end, angle + 0.55f, 0.68f * length, depth - 1, glow);
    }
}
} // namespace

void drawPitch (juce::Graphics& g, juce::Point<float> c, float x, float y, float glow)
{
    white (g, 0.15f * glow);
    disc (g, c, 1.5f);

    // x slides the ring ±12 pixels about the centre, and y widens it from radius 4 to 18.
    const juce::Point<float> centre (c.x + (x - 0.5f) * 24.0f, c.y);
    white (g, 0.9f * glow);
    ring (g, centre, 4.0f + 14.0f * y, 1.4f);
    disc (g, centre, 2.0f);
}

void drawTone (juce::Graphics& g, juce::Point<float> c, float x, float y, float glow)
{
    white (g, 0.18f * glow);
    ring (g, c, 17.0f, 0.9f);
    white (g, (0.75f * x + 0.2f) * glow);
    disc (g, c, 3.0f + 14.0f * y);
}

void drawPan (juce::Graphics& g, juce::Point<float> c, float x, float, float glow)
{
    // x sweeps theta over a quarter turn, trading size between the disc and the ring. At x 0 the
    // disc has radius 11 and the ring 2. At 0.5 both are about 8.4.
    const auto theta = x * juce::MathConstants<float>::halfPi;
    white (g, 0.9f * glow);
    disc (g, { c.x - 11.0f, c.y }, 2.0f + 9.0f * std::cos (theta));
    ring (g, { c.x + 11.0f, c.y }, 2.0f + 9.0f * std::sin (theta), 1.3f);
}

void drawGreels (juce::Graphics& g, juce::Point<float> c, float, float y, float glow)
{
    // Depth is round(3y)+1, so 1–4 levels: y 0 draws one line and y 1 draws 15.
    branch (g, { c.x, c.y + 17.0f }, 0.0f, 12.0f, juce::roundToInt (3.0f * y) + 1, glow);
}

void drawSwing (juce::Graphics& g, juce::Point<float> c, float, float y, float glow)
{
    // Only the second and fourth dots move, shifting right by up to 7 pixels as y rises.
    const float xs[] = { c.x - 18.0f, c.x - 9.0f + 7.0f * y, c.x, c.x + 9.0f + 7.0f * y, c.x + 18.0f };

    for (int i = 0; i < 5; ++i)
    {
        white (g, (i % 2 == 0 ? 0.95f : 0.57f) * glow);
        disc (g, { xs[i], c.y }, 2.3f);
    }
}

void drawLevel (juce::Graphics& g, juce::Point<float> c, float, float y, float glow)
{
    white (g, 0.35f * glow);
    ring (g, c, 17.0f, 0.9f);
    white (g, (0.45f * y + 0.5f) * glow);
    // The square root makes the disc's area, not its radius, follow y. jmax keeps a negative y
    // from reaching sqrt.
    disc (g, c, 2.0f + 15.0f * std::sqrt (juce::jmax (0.0f, y)));
}

juce::String textPitch (float tune, float decay)
{
    // A "+" is added only for non-negative tunes, since a negative number already carries its
    // sign.
    return (tune >= 0.0f ? "TUNE +" : "TUNE ") + oneDecimal (tune) + " ST\nDECAY " + percent (decay);
}

juce::String textTone (float tone, float level)
{
    return "TONE " + percent (tone) + "\nLEVEL " + oneDecimal (level) + " DB";
}

juce::String textPan (float pan, float)
{
    // Values within ±0.02 read as centre. Otherwise the side is spelled out, so −0.5 gives "PAN L
    // 50".
    if (pan < -0.02f)
        return "PAN L " + juce::String (juce::roundToInt (-pan * 100.0f));
    if (pan > 0.02f)
        return "PAN R " + juce::String (juce::roundToInt (pan * 100.0f));
    return "PAN CENTRE";
}

juce::String textGreels (float, float greels)
{
    // Values below 0.01 read "NONE" rather than "0%".
    return greels < 0.01f ? juce::String ("GREELS NONE") : "GREELS " + percent (greels);
}

juce::String textSwing (float, float swing)
{
    return "SWING " + percent (swing);
}

juce::String textLevel (float, float level)
{
    return "LEVEL " + oneDecimal (level) + " DB";
}
} // namespace greel::padFaces
