#pragma once

// The kick, the tom and the conga rendered on their own, a stretch at a time, with the same bits as
// Engine::stepVoice: most of their hits sound one at a time until their noise has died or their
// recording is made, and the copies that make the recordings always do.
#include "engine/Hit.h"
#include "engine/Lanes.h"

namespace greel::lone
{
void kick (lanes::VectorPath path, Hit& hit, float* left, float* right, int count) noexcept;
void tom (lanes::VectorPath path, Hit& hit, float* left, float* right, int count) noexcept;
void conga (lanes::VectorPath path, Hit& hit, float* left, float* right, int count) noexcept;
} // namespace greel::lone
