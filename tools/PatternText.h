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
} // namespace greel::cli
