/*
 * Checks the pad face helpers. One test covers the read-out strings each text function builds from
 * a pad's two axis values; the other checks that drawGreels draws a branching tree whose depth
 * follows the amount. The text cases run as a table, each string compared as a whole. The drawing
 * test renders into a small black image and probes brightness at branch midpoints worked out by
 * hand.
 */
#include "editor/PadFaces.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace greel::padFaces;

TEST (PadFaces, ReadOutTexts)
{
    // Each text function takes the x value, then the y value; one-axis faces get 0 for the value
    // they ignore. Rounding shows in the cases: decay 0.126 reads 13%, tune -7.26 reads -7.3. Pan
    // within ±0.02 of centre reads CENTRE, while 0.021 already reads R 2.
    struct Case { juce::String text, expected; };
    const Case cases[] = {
        { textPitch (2.5f, 0.5f), "TUNE +2.5 ST\nDECAY 50%" },
        { textPitch (0.0f, 1.0f), "TUNE +0.0 ST\nDECAY 100%" },
        { textPitch (-7.26f, 0.004f), "TUNE -7.3 ST\nDECAY 0%" },
        { textPitch (-12.0f, 0.126f), "TUNE -12.0 ST\nDECAY 13%" },
        { textTone (0.7f, -3.5f), "TONE 70%\nLEVEL -3.5 DB" },
        { textTone (0.0f, 6.0f), "TONE 0%\nLEVEL 6.0 DB" },
        { textPan (0.01f, 0.0f), "PAN CENTRE" },
        { textPan (-0.02f, 0.0f), "PAN CENTRE" },
        { textPan (0.02f, 0.0f), "PAN CENTRE" },
        { textPan (0.021f, 0.0f), "PAN R 2" },
        { textPan (-0.5f, 0.0f), "PAN L 50" },
        { textPan (1.0f, 0.0f), "PAN R 100" },
        { textGreels (0.0f, 0.0f), "GREELS NONE" },
        { textGreels (0.0f, 0.009f), "GREELS NONE" },
        { textGreels (0.0f, 0.35f), "GREELS 35%" },
        { textGreels (0.0f, 1.0f), "GREELS 100%" },
        { textSwing (0.0f, 0.5f), "SWING 50%" },
        { textSwing (0.0f, 0.0f), "SWING 0%" },
        { textLevel (0.0f, -24.0f), "LEVEL -24.0 DB" },
        { textLevel (0.0f, 0.0f), "LEVEL 0.0 DB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.text, c.expected);
}

// How bright the glyph is around a point (0..1).
float litAround (juce::Image& image, juce::Point<float> p)
{
    // The brightest of the 3x3 pixels around the rounded point is taken, so a thin anti-aliased
    // stroke that misses the exact pixel still registers.
    float most = 0.0f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            most = juce::jmax (most, image.getPixelAt (juce::roundToInt (p.x) + dx, juce::roundToInt (p.y) + dy).getBrightness());
    return most;
}

juce::Image drawGreelsAt (float amount)
{
    // The image is the same 72 by 76 as the pad glyph tests; it is cleared to black so any lit
    // pixel comes from the tree.
    juce::Image image (juce::Image::RGB, 72, 76, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    drawGreels (g, { 36.0f, 24.0f }, 0.5f, amount, 1.0f);
    return image;
}

TEST (PadFaces, GreelsTreeGrowsFromOneStemToFourLevels)
{
    // The right-most path of the tree, worked by hand: a stem of 12 up from (36, 41), then
    // branches turning 0.55 rad each level and shrinking to 0.68 of their parent's length.
    const juce::Point<float> stemMiddle (36.0f, 35.0f);
    // p starts at the stem's top, 41 - 12 = 29; stemMiddle at y 35 is halfway up the stem.
    juce::Point<float> p (36.0f, 29.0f);
    juce::Point<float> middles[4];
    middles[1] = stemMiddle;
    float angle = 0.0f, length = 12.0f;
    // Level 2 works out as length 8.16 and angle 0.55. The end lands near (40.27, 22.04) and the
    // middle near (38.13, 25.52).
    for (int level = 2; level <= 4; ++level)
    {
        angle += 0.55f;
        length *= 0.68f;
        const juce::Point<float> end (p.x + length * std::sin (angle), p.y - length * std::cos (angle));
        middles[level - 1] = (p + end) * 0.5f;
        p = end;
    }

    auto none = drawGreelsAt (0.0f);
    auto two = drawGreelsAt (0.5f);    // roundToInt (1.5) + 1 = 3 levels
    auto full = drawGreelsAt (1.0f);

    EXPECT_GT (litAround (none, stemMiddle), 0.2f);
    // With amount 0 only the stem is drawn, so the first branch's middle must be exactly dark.
    EXPECT_EQ (litAround (none, middles[1]), 0.0f);

    EXPECT_GT (litAround (two, middles[2]), 0.2f);
    // At 0.5 the third level is lit but the fourth is not, which pins the rounding of the level
    // count.
    EXPECT_EQ (litAround (two, middles[3]), 0.0f);

    // At full amount every level down to the fourth is lit along the right-most path.
    for (int level = 1; level < 4; ++level)
        EXPECT_GT (litAround (full, middles[level]), 0.2f) << "level " << level + 1;
}
} // namespace
