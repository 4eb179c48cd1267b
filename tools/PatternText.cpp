/*
 * Parses the two text forms of a pattern, note values at two hex digits a cell and effect codes at
 * one. Each reader checks every digit before storing any, so a refused text leaves the pattern as
 * it was, and the problem functions run the same readers on a scratch pattern.
 */
#include "tools/PatternText.h"

namespace greel::cli
{
namespace
{
int hexDigit (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

bool readPatternHex (const std::string& text, Pattern& pattern)
{
    constexpr int cells = numTracks * numSteps;
    if (text.size() != 2 * cells)
        return false;
    int values[cells];
    for (int i = 0; i < cells; ++i)
    {
        int hi = hexDigit (text[2 * i]), lo = hexDigit (text[2 * i + 1]);
        // Both letter cases decode; a cell above 7f is refused, so "7f" gives 127 while "80" (128)
        // fails.
        if (hi < 0 || lo < 0 || hi * 16 + lo > 127)
            return false;
        values[i] = hi * 16 + lo;
    }
    for (int i = 0; i < cells; ++i)
        pattern.cells[i].store (values[i]);
    return true;
}

bool readEffectsHex (const std::string& text, Pattern& pattern)
{
    constexpr int cells = numTracks * numSteps;
    if (text.size() != cells)
        return false;
    int values[cells];
    for (int i = 0; i < cells; ++i)
    {
        values[i] = hexDigit (text[i]);
        // Letters a..f decode to 10..15 and are refused like any non-hex character.
        if (values[i] < 0 || values[i] > 9)
            return false;
    }
    for (int i = 0; i < cells; ++i)
        pattern.effects[i].store (values[i]);
    return true;
}

std::string patternHexProblem (const std::string& text)
{
    Pattern scratch;
    return readPatternHex (text, scratch) ? std::string() : "wants 256 hex digits, two per cell, each 00..7f";
}

std::string effectsHexProblem (const std::string& text)
{
    Pattern scratch;
    return readEffectsHex (text, scratch) ? std::string() : "wants 128 hex digits, one per cell, each 0..9";
}
} // namespace greel::cli
