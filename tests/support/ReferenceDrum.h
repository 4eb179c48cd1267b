#pragma once

#include "engine/Hit.h"

namespace greel::reference
{
// The drum models worked straight from their formulas: one exp per envelope and one sin per
// oscillator at every sample, read from the hit's time. The product's running forms are checked
// against it sample by sample, and the voice benchmark measures them against it.
float nextDrum (Hit& hit) noexcept;
} // namespace greel::reference
