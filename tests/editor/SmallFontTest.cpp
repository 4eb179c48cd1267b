/*
 * Checks that greel::small gives a plain, non-bold, non-italic font with the asked height and
 * extra kerning. The face is the first of two preferred sans faces that is installed, else the
 * system's default sans-serif.
 */
#include "editor/SmallFont.h"

#include <gtest/gtest.h>

TEST (SmallFont, PlainAtHeightWithKerningInTheBestInstalledSans)
{
    const auto font = greel::small (9.0f, 0.22f);
    EXPECT_FLOAT_EQ (font.getHeight(), 9.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.22f);
    EXPECT_FALSE (font.isBold());
    EXPECT_FALSE (font.isItalic());

    const auto installed = juce::Font::findAllTypefaceNames();
    if (installed.contains ("Helvetica Neue"))
        EXPECT_EQ (font.getTypefaceName(), "Helvetica Neue");
    else if (installed.contains ("Nimbus Sans"))
        EXPECT_EQ (font.getTypefaceName(), "Nimbus Sans");
    else
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}
