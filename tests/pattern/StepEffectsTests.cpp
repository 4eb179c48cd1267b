#include "pattern/StepEffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
uint32_t bitsOf (float f)
{
    uint32_t u;
    std::memcpy (&u, &f, sizeof u);
    return u;
}

// The timing hash written out plainly in 64-bit arithmetic, masked back to 32 bits at every step.
float referenceShift (int track, int stepInBar, int bar)
{
    const uint64_t m = 0xFFFFFFFFull;
    const uint64_t t = (uint32_t) track;
    const uint64_t a = ((uint32_t) stepInBar + 0x9E3779B9ull) & m;
    const uint64_t c = ((uint32_t) bar * 0x9E37ull + 0x85EBCA6Bull) & m;
    uint64_t x = ((t * 0x9E3779B1ull) & m) ^ (((t << 6) + a + (t >> 2)) & m);
    x = x ^ ((((x << 6) & m) + c + (x >> 2)) & m);
    x = x ^ ((((x << 6) & m) + (x >> 2) + 0x604DA288ull) & m);
    x = x ^ ((((x << 6) & m) + (x >> 2) + 0x27D4EB2Full) & m);
    x = x ^ (x >> 15);
    x = (x * 0x85EBCA77ull) & m;
    x = x ^ (x >> 13);
    x = (x * 0xC2B2AE3Dull) & m;
    const uint64_t r = ((x >> 3) & 0xFFFF) ^ (x >> 19);
    const float u = (float) r / 65536.0f - 0.5f;
    if (track == 0)
        return u * 0.05f - 0.02f;
    if (track == 1)
        return u * 0.06f + 0.08f;
    if (track == 2)
        return u * 0.07f + 0.02f;
    return u * 0.05f;
}
} // namespace

TEST (GrownShift, KnownValues)
{
    // Worked independently in Python with float32 rounding after every operation.
    EXPECT_EQ (greel::grownShift (0, 0, 0), -0.0273982231f);
    EXPECT_EQ (greel::grownShift (1, 4, 0), 0.0565002412f);
    EXPECT_EQ (greel::grownShift (2, 7, 3), 0.00326476991f);
    EXPECT_EQ (greel::grownShift (3, 15, -2), -0.000908660877f);
    EXPECT_EQ (greel::grownShift (5, 1, 1000), 0.0243881233f);
    EXPECT_EQ (greel::grownShift (1, 0, -1), 0.0651812702f);
}

TEST (GrownShift, MatchesPlainReferenceAndStaysInItsRange)
{
    const float lows[8] = { -0.045f, 0.05f, -0.015f, -0.025f, -0.025f, -0.025f, -0.025f, -0.025f };
    const float highs[8] = { 0.005f, 0.11f, 0.055f, 0.025f, 0.025f, 0.025f, 0.025f, 0.025f };
    for (int track = 0; track < 8; ++track)
        for (int bar = -4; bar < 64; ++bar)
            for (int s = 0; s < 16; ++s)
            {
                const float shift = greel::grownShift (track, s, bar);
                ASSERT_EQ (shift, referenceShift (track, s, bar)) << track << ' ' << s << ' ' << bar;
                ASSERT_GE (shift, lows[track] - 1.0e-6f);
                ASSERT_LE (shift, highs[track] + 1.0e-6f);
            }
}

TEST (StepEffects, SubHitTable)
{
    struct Expected
    {
        int code;
        std::vector<greel::SubHit> hits;
    };
    const Expected table[] = {
        { 0, { { 0.0f, 1.0f, 0.0f, 1.0f } } },
        { 1, { { 0.0f, 1.0f, 0.0f, 0.7f }, { 0.5f, 0.78f, 0.0f, 0.7f } } },
        { 2, { { 0.0f, 1.0f, 0.0f, 0.6f }, { 1.0f / 3.0f, 0.84000003f, 0.0f, 0.6f }, { 2.0f / 3.0f, 0.68f, 0.0f, 0.6f } } },
        { 3, { { 0.0f, 1.0f, 0.0f, 0.5f }, { 0.25f, 0.87f, 0.0f, 0.5f }, { 0.5f, 0.74f, 0.0f, 0.5f }, { 0.75f, 0.61f, 0.0f, 0.5f } } },
        { 4, { { 0.0f, 0.45f, 0.0f, 0.4f }, { 1.0f / 6.0f, 0.56f, 0.0f, 0.4f }, { 1.0f / 3.0f, 0.66999996f, 0.0f, 0.4f },
               { 0.5f, 0.78f, 0.0f, 0.4f }, { 2.0f / 3.0f, 0.89f, 0.0f, 0.4f }, { 5.0f / 6.0f, 1.0f, 0.0f, 0.4f } } },
        { 5, { { -0.16f, 0.42f, 0.0f, 0.6f }, { 0.0f, 1.0f, 0.0f, 1.0f } } },
        { 6, { { 0.0f, 1.0f, 0.0f, 0.45f }, { 0.25f, 0.9f, 5.0f, 0.45f }, { 0.5f, 0.8f, -4.0f, 0.45f }, { 0.75f, 0.7f, 12.0f, 0.45f } } },
        { 7, { { 0.0f, 1.0f, 0.0f, 0.3f } } },
        { 8, { { 0.0f, 1.0f, 7.0f, 1.0f } } },
        { 9, { { 0.0f, 1.0f, -7.0f, 1.0f } } },
        { -1, { { 0.0f, 1.0f, 0.0f, 1.0f } } },
        { 10, { { 0.0f, 1.0f, 0.0f, 1.0f } } },
    };
    for (const auto& e : table)
    {
        SCOPED_TRACE (e.code);
        const auto& effect = greel::stepEffect (e.code);
        ASSERT_EQ (effect.count, (int) e.hits.size());
        for (int i = 0; i < effect.count; ++i)
        {
            EXPECT_EQ (effect.hits[i].offset, e.hits[(size_t) i].offset) << i;
            EXPECT_EQ (effect.hits[i].velocity, e.hits[(size_t) i].velocity) << i;
            EXPECT_EQ (effect.hits[i].tune, e.hits[(size_t) i].tune) << i;
            EXPECT_EQ (effect.hits[i].decay, e.hits[(size_t) i].decay) << i;
        }
    }
}

TEST (StepEffects, TwoFactorsSitOneUnitOffTheirDecimal)
{
    // Bit patterns worked out with Python's struct module.
    EXPECT_EQ (bitsOf (greel::stepEffect (2).hits[1].velocity), 0x3F570A3Eu);
    EXPECT_EQ (bitsOf (0.84f), 0x3F570A3Du);
    EXPECT_EQ (bitsOf (greel::stepEffect (4).hits[2].velocity), 0x3F2B851Eu);
    EXPECT_EQ (bitsOf (0.67f), 0x3F2B851Fu);
}
