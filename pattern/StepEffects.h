#pragma once

namespace greel
{
// One timed part of a step's hit: offset in steps, velocity factor, semitones, decay factor.
struct SubHit
{
    float offset;
    float velocity;
    float tune;
    float decay;
};

struct StepEffect
{
    int count;
    SubHit hits[6];
};

// The sub-hits of an effect code; codes outside 1..9 play the single plain hit.
const StepEffect& stepEffect (int code) noexcept;

// Beats per step of each rate choice: 1/8, 1/16, 1/32, 1/8T, 1/16T.
constexpr double rateBeats[5] = { 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0 };

// Micro-timing of a grown hit, in steps (grown snares lean late, kicks slightly early).
float grownShift (int track, int stepInBar, int bar) noexcept;
} // namespace greel
