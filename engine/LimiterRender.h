#pragma once

// The limiter's loops over samples, compiled for plain x86-64 and for AVX2, chosen at run time.
#include "engine/Lanes.h"

namespace greel::limiting
{
// The peaks max (|left|, |right|) of count samples into peak; returns the largest of them and `most`.
float peaks (lanes::VectorPath path, const float* left, const float* right, float* peak, int count, float most) noexcept;
// Out goes each delayed sample at its gain (gains[i], or `gain` where gains is null), clipped to
// full scale where `clip`; in comes the new sample.
void delay (lanes::VectorPath path, float* left, float* right, float* delayedLeft, float* delayedRight, const float* gains,
            float gain, bool clip, int count) noexcept;
} // namespace greel::limiting
