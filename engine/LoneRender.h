#pragma once

// The kick and the conga rendered on their own, a stretch at a time, with the same bits as
// Engine::stepVoice: until their noise has died, most of their hits sound one at a time.
#include "engine/Hit.h"
#include "engine/Lanes.h"

namespace greel::lone
{
void kick (lanes::VectorPath path, Hit& hit, float* left, float* right, int count) noexcept;
void conga (lanes::VectorPath path, Hit& hit, float* left, float* right, int count) noexcept;
} // namespace greel::lone
