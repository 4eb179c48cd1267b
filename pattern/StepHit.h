#pragma once

#include "pattern/Pattern.h"

namespace greel
{
struct StepResult
{
    float velocity = 0.0f; // 0 = no hit
    bool grown = false;
};

// What a track plays at an absolute step: planted or grown, softened when it opens a pair.
StepResult stepHit (const Pattern& pattern, int track, long step, int length, float greels) noexcept;
} // namespace greel
