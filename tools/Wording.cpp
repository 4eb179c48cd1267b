/*
 * Text helpers for messages: counts with plural nouns, the shortest float text that reads back
 * unchanged, and bar counts described through barMeter's meter.
 */
#include "tools/Wording.h"

#include "pattern/Meter.h"

#include <algorithm>
#include <charconv>

namespace greel::cli
{
std::string counted (long count, const std::string& noun)
{
    return std::to_string (count) + " " + noun + (count == 1 ? "" : "s");
}

std::string shortestNumber (float value)
{
    char text[32];
    // to_chars without a format gives the shortest round-tripping form; 32 characters hold any
    // float.
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    return std::string (text, end);
}

std::string barsHeard (long bars, int length, int rate)
{
    static const char* const stepNouns[5] = { "eighth", "sixteenth", "thirty-second", "eighth-note triplet",
                                              "sixteenth-note triplet" };
    const auto meter = barMeter (length, rate);
    // Example: 4 bars whose meter spans 2 bars of 4/4 read "4 pattern bars = 8 bars of 4/4".
    if (meter.barsOfFourFour > 1)
        return counted (bars, "pattern bar") + " = " + counted (bars * meter.barsOfFourFour, "bar") + " of 4/4";
    const auto inMeter = counted (bars, "bar") + " of ";
    if (meter.barsOfFourFour == 1 || meter.numerator != 4 || meter.denominator != 4)
        return inMeter + std::to_string (meter.numerator) + "/" + std::to_string (meter.denominator);
    // Reached only for 4/4 with barsOfFourFour not 1. rate is clamped to 0..4 so it always indexes
    // stepNouns.
    return inMeter + counted (length, stepNouns[std::clamp (rate, 0, 4)]) + " (in 4/4)";
}
} // namespace greel::cli
