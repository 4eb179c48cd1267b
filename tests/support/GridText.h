#pragma once

#include "pattern/Pattern.h"

#include <string>

namespace greeltest
{
// The whole grid as text, so one comparison covers it: 128 cells as two hex digits, a slash,
// then 128 effect codes as one digit each, track-major.
inline std::string gridText (const greel::Pattern& pattern)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const auto& cell : pattern.cells)
    {
        const auto v = cell.load();
        text += v >= 0 && v < 256 ? std::string { digits[v / 16], digits[v % 16] } : "??";
    }
    text += '/';
    for (const auto& code : pattern.effects)
    {
        const auto v = code.load();
        text += v >= 0 && v < 16 ? digits[v] : '?';
    }
    return text;
}
} // namespace greeltest
