/*
 * Holds the fixed sub-hit table behind every step-effect code and a micro-timing offset for grown
 * hits. Both are pure functions of their arguments, so block processing and the MIDI export get
 * the same sub-hits and the same shifts for the same step.
 */
#include "pattern/StepEffects.h"

#include <cstdint>

namespace greel
{
namespace
{
// Two factors sit one unit in the last place off their decimal (0.84000003, 0.66999996);
// they are written as those exact floats so the audio and the MIDI file agree bit for bit.
const StepEffect effects[10] = {
    { 1, { { 0.0f, 1.0f, 0.0f, 1.0f } } },
    { 2, { { 0.0f, 1.0f, 0.0f, 0.7f }, { 0.5f, 0.78f, 0.0f, 0.7f } } },
    { 3, { { 0.0f, 1.0f, 0.0f, 0.6f }, { 1.0f / 3.0f, 0.84000003f, 0.0f, 0.6f }, { 2.0f / 3.0f, 0.68f, 0.0f, 0.6f } } },
    { 4, { { 0.0f, 1.0f, 0.0f, 0.5f }, { 0.25f, 0.87f, 0.0f, 0.5f }, { 0.5f, 0.74f, 0.0f, 0.5f }, { 0.75f, 0.61f, 0.0f, 0.5f } } },
    { 6, { { 0.0f, 0.45f, 0.0f, 0.4f }, { 1.0f / 6.0f, 0.56f, 0.0f, 0.4f }, { 1.0f / 3.0f, 0.66999996f, 0.0f, 0.4f },
           { 0.5f, 0.78f, 0.0f, 0.4f }, { 2.0f / 3.0f, 0.89f, 0.0f, 0.4f }, { 5.0f / 6.0f, 1.0f, 0.0f, 0.4f } } },
    { 2, { { -0.16f, 0.42f, 0.0f, 0.6f }, { 0.0f, 1.0f, 0.0f, 1.0f } } },
    { 4, { { 0.0f, 1.0f, 0.0f, 0.45f }, { 0.25f, 0.9f, 5.0f, 0.45f }, { 0.5f, 0.8f, -4.0f, 0.45f }, { 0.75f, 0.7f, 12.0f, 0.45f } } },
    { 1, { { 0.0f, 1.0f, 0.0f, 0.3f } } },
    { 1, { { 0.0f, 1.0f, 7.0f, 1.0f } } },
    { 1, { { 0.0f, 1.0f, -7.0f, 1.0f } } },
};
} // namespace

const StepEffect& stepEffect (int code) noexcept
{
    // Any code outside 1..9, negative or too large, falls back to entry 0: one sub-hit at offset
    // 0, full velocity, no tuning and full decay. A stray effect value therefore never reads past
    // the table.
    return effects[code >= 1 && code <= 9 ? code : 0];
}

float grownShift (int track, int stepInBar, int bar) noexcept
{
    // Track, step and bar are mixed with unsigned wrap-around arithmetic, so the same triple
    // always gives the same shift, in every bar it is asked for.
    const uint32_t t = (uint32_t) track;
    const uint32_t a = (uint32_t) stepInBar + 0x9E3779B9u;
    const uint32_t c = (uint32_t) bar * 0x9E37u + 0x85EBCA6Bu;
    uint32_t x = (t * 0x9E3779B1u) ^ ((t << 6) + a + (t >> 2));
    x = x ^ ((x << 6) + c + (x >> 2));
    x = x ^ ((x << 6) + (x >> 2) + 0x604DA288u);
    x = x ^ ((x << 6) + (x >> 2) + 0x27D4EB2Fu);
    x ^= x >> 15;
    x *= 0x85EBCA77u;
    x ^= x >> 13;
    x *= 0xC2B2AE3Du;
    // r folds the high bits into 16 bits (at most 0xFFFF), so u runs from -0.5 up to just under
    // 0.5: r 0 gives -0.5, r 32768 gives 0.
    const uint32_t r = ((x >> 3) & 0xFFFFu) ^ (x >> 19);
    const float u = (float) r * (1.0f / 65536.0f) - 0.5f;
    // Each track gets its own spread and centre, in steps: track 0 spans about -0.045 to 0.005,
    // track 1 spans 0.05 to 0.11, and tracks 3 and up centre on zero.
    switch (track)
    {
        case 0: return u * 0.05f - 0.02f;
        case 1: return u * 0.06f + 0.08f;
        case 2: return u * 0.07f + 0.02f;
        default: return u * 0.05f;
    }
}
} // namespace greel
