#pragma once

#include <string>
#include <vector>

namespace greel::cli
{
// The known word a person most likely meant by `typed`, or an empty string when none is close:
// the same word in another case, the only word it begins or that begins it (3 letters or more,
// "hous" or "--output"), or the nearest
// word within one slip (two for words of five letters or more), a swapped pair of letters
// counting as one. Two words equally near are no answer.
std::string closestWord (const std::string& typed, const std::vector<std::string>& known);

// "did you mean WORD?" for the closest word, or an empty string.
std::string didYouMean (const std::string& typed, const std::vector<std::string>& known);
} // namespace greel::cli
