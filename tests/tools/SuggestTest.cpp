#include "tools/Suggest.h"

#include <gtest/gtest.h>

using greel::cli::closestWord;

// Worked by hand: the slips between each typed word and the known ones.
TEST (Suggest, TheWordMeantIsOneSlipAwayOrBegun)
{
    const std::vector<std::string> beats { "house", "deep-house", "boom-bap", "techno", "trap", "drill" };
    const std::vector<std::string> options { "--bars", "--seconds", "--rate", "--out", "-o" };
    struct Case
    {
        const char* typed;
        const std::vector<std::string>& known;
        const char* meant;
    };
    const Case cases[] = {
        { "HOUSE", beats, "house" },        // case set aside
        { "hous", beats, "house" },         // begun, and one letter short
        { "hosue", beats, "house" },        // two letters swapped: one slip
        { "techo", beats, "techno" },       // one left out
        { "tarp", beats, "trap" },          // swapped, in a short word
        { "boom", beats, "boom-bap" },      // the only word it begins
        { "trip", beats, "trap" },          // one replaced
        { "dril", beats, "drill" },
        { "xyz", beats, "" },               // nothing near
        { "tr", beats, "" },                // too short to be begun, two slips from trap
        { "hoose", beats, "house" },
        { "greels", { "grow", "tempo" }, "" }, // four slips: an alias is another matter
        { "--bras", options, "--bars" },
        { "--output", options, "--out" },   // the word it begins
        { "--sec", options, "--seconds" },
        { "-O", options, "-o" },
        { "--rats", options, "--rate" },
        { "tempp", { "tempo", "tempi" }, "" }, // two equally near: no answer
    };
    for (const auto& c : cases)
        EXPECT_EQ (closestWord (c.typed, c.known), c.meant) << c.typed;
    EXPECT_EQ (greel::cli::didYouMean ("hous", beats), "did you mean house?");
    EXPECT_EQ (greel::cli::didYouMean ("xyz", beats), "");
}
