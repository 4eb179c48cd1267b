#pragma once

#include <string>

namespace greel::cli
{
// "1 hit", "2 hits": a count with its noun, plural when it is not one.
std::string counted (long count, const std::string& noun);

// The shortest text that reads back as the same float: 0.45, not 0.4500000178813934.
std::string shortestNumber (float value);

// What `bars` pattern bars of `length` steps at the rate choice `rate` are to a listener, as the
// MIDI file's meter writes them: "4 bars of 4/4", "4 pattern bars = 8 bars of 4/4" (16 eighths a
// bar), "4 bars of 7/8", or "4 bars of 13 sixteenths (in 4/4)" for a bar no meter fits.
std::string barsHeard (long bars, int length, int rate);
} // namespace greel::cli
