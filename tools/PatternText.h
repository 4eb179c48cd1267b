#pragma once

#include "pattern/Pattern.h"

#include <string>

namespace greel::cli
{
// Reads the 256-character "pattern" form (two lowercase hex digits per cell, track-major).
// Returns false, leaving the pattern untouched, when the text is not exactly that.
bool readPatternHex (const std::string& text, Pattern& pattern);
// Reads the 128-character "effects" form (one hex digit per cell, codes 0..9).
bool readEffectsHex (const std::string& text, Pattern& pattern);

// Option checks of the same forms: why the text is refused, or an empty string.
std::string patternHexProblem (const std::string& text);
std::string effectsHexProblem (const std::string& text);
} // namespace greel::cli
