#pragma once

namespace greel
{
// What a hit starts with: the track's settings plus the hit's own tune offset and decay factor.
struct TrackSettings
{
    float tune = 0.0f;  // semitones
    float decay = 1.0f; // length factor
    float tone = 0.8f;  // 0..1
    float level = 1.0f; // linear gain
    float pan = 0.0f;   // -1..1
    int voice = 0;      // 0..5 a drum model, 6 the user sound
};
} // namespace greel
