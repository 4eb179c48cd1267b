#pragma once

#include <cmath>

namespace greel
{
// Rates a user sound may carry. Anything else (a lying file header, a damaged saved number)
// would make the player's resampling step absurd, so such a sound is treated as absent.
constexpr double lowestSoundRate = 1000.0;
constexpr double highestSoundRate = 768000.0;

inline bool isSaneSoundRate (double rate)
{
    return std::isfinite (rate) && rate >= lowestSoundRate && rate <= highestSoundRate;
}
} // namespace greel
