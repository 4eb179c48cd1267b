/*
 * Checks greel::stepHash against five fixed results and against referenceHash, which does the same
 * mixing in 64-bit arithmetic with every intermediate masked to 32 bits, so any difference in how
 * stepHash wraps shows up. One sweep covers the small argument ranges growth passes in; the other
 * feeds full-width values from a fixed-seed generator.
 */
#include "pattern/Growth.h"

#include <gtest/gtest.h>

namespace
{
// The mixing rule written out plainly in 64-bit arithmetic, masked back to 32 bits at every step.
uint32_t referenceHash (uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k)
{
    const uint64_t m = 0xFFFFFFFFull;
    // a is widened before the shift so its top bits reach the mask, which wraps the sum as 32-bit
    // addition would; masking h << 6 in the later steps likewise drops bits pushed past bit 31.
    uint64_t h = ((b + 0x9E3779B9ull + ((uint64_t) a << 6) + (a >> 2)) & m) ^ ((a * 0x9E3779B1ull) & m);
    h = h ^ ((((h << 6) & m) + (h >> 2) + c * 0x9E37ull + 0x85EBCA6Bull) & m);
    h = h ^ ((((h << 6) & m) + (h >> 2) + d * 0x85EBCA77ull + 0xC2B2AE35ull) & m);
    h = h ^ ((((h << 6) & m) + (h >> 2) + 0x27D4EB2Full + k * 0xC2B2AE3Dull) & m);
    h = h ^ (h >> 15);
    h = (h * 0x85EBCA77ull) & m;
    h = h ^ (h >> 13);
    h = (h * 0xC2B2AE3Dull) & m;
    h = h ^ (h >> 16);
    return (uint32_t) h;
}
} // namespace

TEST (StepHash, KnownValues)
{
    // Worked independently (Python integers masked to 32 bits) from the five mixing steps.
    EXPECT_EQ (greel::stepHash (0, 0, 0, 0, 0), 0xE856B706u);
    EXPECT_EQ (greel::stepHash (2, 0, 77, 0, 0), 0xE10AEA9Fu);
    EXPECT_EQ (greel::stepHash (1, 13, 12, 1, 5), 0x1D153169u);
    // (uint32_t) -3 wraps to 0xFFFFFFFD, so a negative pair value is covered.
    EXPECT_EQ (greel::stepHash (7, 15, 3, (uint32_t) -3, 6), 0xD1001BB3u);
    EXPECT_EQ (greel::stepHash (4, 2, 0, 0x7FFFFFFFu, 2), 0x8BCA72BBu);
}

TEST (StepHash, MatchesPlainReferenceOverGrowthInputs)
{
    for (uint32_t track = 0; track < 8; ++track)
        for (uint32_t target = 0; target < 16; ++target)
            for (uint32_t parent = 0; parent < 16; parent += 3)
                for (int pair = -3; pair < 40; pair += 7)
                    for (uint32_t kind = 0; kind <= 6; ++kind)
                        ASSERT_EQ (greel::stepHash (track, target, parent, (uint32_t) pair, kind),
                                   referenceHash (track, target, parent, (uint32_t) pair, kind))
                            << track << ' ' << target << ' ' << parent << ' ' << pair << ' ' << kind;
}

TEST (StepHash, MatchesPlainReferenceOnWideValues)
{
    uint32_t x = 12345u;
    for (int i = 0; i < 2000; ++i)
    {
        uint32_t v[5];
        for (auto& e : v)
        {
            // Each value is one step of a linear congruential generator wrapping mod 2^32; 2000
            // rounds give 10000 values, seeded the same every run.
            x = x * 1664525u + 1013904223u;
            e = x;
        }
        ASSERT_EQ (greel::stepHash (v[0], v[1], v[2], v[3], v[4]), referenceHash (v[0], v[1], v[2], v[3], v[4]));
    }
}
