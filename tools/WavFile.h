#pragma once

#include <string>
#include <vector>

namespace greel::cli
{
// Writes a 32-bit float stereo WAV; returns the problem, or an empty string.
std::string writeStereoWav (const std::string& path, double rate, const std::vector<float>& left,
                            const std::vector<float>& right);
} // namespace greel::cli
