#include "pattern/StepHit.h"

#include "pattern/Growth.h"

namespace greel
{
namespace
{
// A step before the clock's zero (a host position below zero) still lands in its bar: floor
// division, so step -1 is the last position of bar -1 rather than an out-of-range position.
StepResult velocityAt (const Pattern& pattern, int track, long step, int length, float greels) noexcept
{
    long bar = step / length;
    long position = step % length;
    if (position < 0)
    {
        position += length;
        --bar;
    }

    const int v = pattern.cell (track, (int) position);
    if (v >= 1)
        return { (float) v / 127.0f, false };

    GreelCell grown[numSteps];
    greelBar (pattern, track, (int) bar, length, greels, grown);
    const GreelCell& cell = grown[position];
    if (cell.velocity > 0.0f && cell.parent >= 0)
        return { cell.velocity, true };
    return {};
}
} // namespace

StepResult stepHit (const Pattern& pattern, int track, long step, int length, float greels) noexcept
{
    if (track < 0 || track >= numTracks || length < 1 || length > numSteps)
        return {};

    const StepResult here = velocityAt (pattern, track, step, length, greels);
    if (here.velocity <= 0.0f)
        return {};

    const StepResult next = velocityAt (pattern, track, step + 1, length, greels);
    // The clock's first step has no predecessor, even though its wrapped position may hold a hit.
    const bool previousEmpty = step <= 0 || velocityAt (pattern, track, step - 1, length, greels).velocity <= 0.0f;

    // The first hit of an adjacent pair is softened when growth is involved and nothing precedes it.
    if (next.velocity > 0.0f && previousEmpty && (here.grown || next.grown))
        return { 0.6f * here.velocity, here.grown };
    return here;
}
} // namespace greel
