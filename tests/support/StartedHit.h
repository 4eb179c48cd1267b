#pragma once

#include "engine/Hit.h"

namespace greel::test
{
// A synthesised hit of a track's model, started at full velocity with the given settings.
inline Hit startedHit (int track, int voice, float decay, float tune, double fs, unsigned seed)
{
    TrackSettings settings;
    settings.voice = voice;
    settings.decay = decay;
    settings.tune = tune;
    Hit hit;
    hit.start (track, 1.0f, settings, fs, nullptr, -1, seed);
    return hit;
}
} // namespace greel::test
