/*
 * Checks the callout reader and the number reader. Callout text is a comma-separated list of
 * places, each with an optional number (N=) and side (/dir); each place becomes a numbered point
 * with a unit direction for its marker. Wrong text gives no callouts and a problem message.
 */
#include "tools/Callouts.h"
#include "tools/ScreenScene.h"

#include <gtest/gtest.h>

namespace
{
using greel::cli::readCallouts;

TEST (Callouts, PlacesAreNumberedInOrderAndSitOnTheirSide)
{
    std::string problem;
    // play takes number 1, 5= moves the numbering to 5, and the places after it go on as 6 and 7.
    const auto callouts = readCallouts ("play,5=cell:1:4/sw,glyph:7,at:10:20", problem);
    ASSERT_TRUE (problem.empty()) << problem;
    ASSERT_EQ (callouts.size(), 4u);

    // Cell (row r, step s) is centred at (112 + 34 (s + 0.5), 82 + 37 (r + 0.5)).
    struct Expected { int number; float x, y, dx, dy; };
    // Cell 1:4 works out to x = 112 + 34 x 4.5 = 265 and y = 82 + 37 x 1.5 = 137.5; y grows
    // downward, so sw points left and down.
    const Expected expected[] = {
        { 1, 62.0f, 432.0f, 0.0f, -1.0f },          // the play button, marker above
        { 5, 265.0f, 137.5f, -0.7071f, 0.7071f },    // cell 1:4, marker down-left as asked
        { 6, 62.0f, 359.5f, -1.0f, 0.0f },           // the PERC glyph, numbering goes on from 5
        { 7, 10.0f, 20.0f, 0.7071f, -0.7071f },      // a bare point
    };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (callouts[i].number, expected[i].number);
        EXPECT_FLOAT_EQ (callouts[i].at.x, expected[i].x);
        EXPECT_FLOAT_EQ (callouts[i].at.y, expected[i].y);
        EXPECT_NEAR (callouts[i].toward.x, expected[i].dx, 1e-4);
        EXPECT_NEAR (callouts[i].toward.y, expected[i].dy, 1e-4);
    }
}

TEST (Callouts, UnknownPlacesAndSidesAreRefused)
{
    for (const auto* text : { "nowhere", "cell:8:0", "cell:0:16", "mute:x", "play/up", "x=play", "play,,tempo" })
    {
        std::string problem;
        EXPECT_TRUE (readCallouts (text, problem).empty()) << text;
        EXPECT_FALSE (problem.empty()) << text;
    }
    std::string problem;
    // Empty text means no callouts, but it is not an error.
    EXPECT_TRUE (readCallouts ("", problem).empty());
    EXPECT_TRUE (problem.empty());
}

TEST (ScreenScene, NumbersAreReadOnlyInTheCountAsked)
{
    float out[4] = {};
    EXPECT_TRUE (greel::cli::readNumbers ("1.5,-2,3,40", 4, out));
    EXPECT_FLOAT_EQ (out[0], 1.5f);
    EXPECT_FLOAT_EQ (out[1], -2.0f);
    EXPECT_FLOAT_EQ (out[3], 40.0f);
    // Exactly the count asked must be read: a third number, a trailing comma and a missing number
    // are all refused.
    for (const auto* text : { "1,2,", "1", "1,2,3", "a,b", "", "1;2" })
        EXPECT_FALSE (greel::cli::readNumbers (text, 2, out)) << text;
}
} // namespace
