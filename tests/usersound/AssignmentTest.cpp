#include "tests/usersound/KitTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace greel
{
namespace
{
constexpr int kick = 0, snare = 1, hat = 2, openHat = 3, tom = 4, clap = 5, rim = 6, perc = 7;

TEST (KitAssignment, MembershipCorners)
{
    struct Case
    {
        float x, a, b, c, d, expected;
    };
    const Case cases[] = {
        { 0.5f, 1, 2, 4, 8, 0.0f },  { 1.0f, 1, 2, 4, 8, 0.0f }, { 1.5f, 1, 2, 4, 8, 0.5f },
        { 2.0f, 1, 2, 4, 8, 1.0f },  { 4.0f, 1, 2, 4, 8, 1.0f }, { 6.0f, 1, 2, 4, 8, 0.5f },
        { 7.0f, 1, 2, 4, 8, 0.25f }, { 8.0f, 1, 2, 4, 8, 0.0f }, { 9.0f, 1, 2, 4, 8, 0.0f },
        // Left shoulder (a = b): the corner itself belongs fully.
        { 0.0f, 0, 0, 300, 700, 1.0f }, { 500.0f, 0, 0, 300, 700, 0.5f }, { -1.0f, 0, 0, 300, 700, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (KitTestAccess::T (c.x, c.a, c.b, c.c, c.d), c.expected) << c.x;
}

// Every measure at zero: worked by hand from the score table.
Slice zeroSlice()
{
    Slice s;
    s.flatness = 0.0f;
    s.decay = 0.0f;
    return s;
}

TEST (KitAssignment, ScoresOfASilentSlice)
{
    const auto s = zeroSlice();
    // Kick: centroid 0 is on the left shoulder (0.2), unpitched 0.2 x 0.45, no top band 0.1.
    EXPECT_FLOAT_EQ (KitTestAccess::score (s, kick), 0.2f + 0.09f + 0.1f);
    // Snare: only the low-band term (B0 = 0 is inside -1..0.25).
    EXPECT_FLOAT_EQ (KitTestAccess::score (s, snare), 0.1f);
    // Hat: a decay of 0 is short, and no low energy.
    EXPECT_FLOAT_EQ (KitTestAccess::score (s, hat), 0.26f + 0.1f);
    EXPECT_FLOAT_EQ (KitTestAccess::score (s, openHat), 0.1f);
    // Tom: tonal (flatness 0) and no top band.
    EXPECT_FLOAT_EQ (KitTestAccess::score (s, tom), 0.2f + 0.1f);
    // Clap: one burst earns nothing; low share 0 earns 0.21.
    EXPECT_FLOAT_EQ (KitTestAccess::score (s, clap), 0.21f);
    // Rim: short, low share 0, single burst bonus.
    EXPECT_FLOAT_EQ (KitTestAccess::score (s, rim), 0.35f + 0.15f + 0.1f);
    EXPECT_FLOAT_EQ (KitTestAccess::score (s, perc), 0.3f);
}

TEST (KitAssignment, BurstsMoveScoreBetweenClapAndRim)
{
    auto s = zeroSlice();
    const float clapOne = KitTestAccess::score (s, clap), rimOne = KitTestAccess::score (s, rim);
    const std::pair<int, float> clapBonus[] = { { 1, 0.0f }, { 2, 0.2f }, { 4, 0.2f }, { 6, 0.2f },
                                                { 7, 0.2f * 2.0f / 3.0f }, { 8, 0.2f / 3.0f }, { 9, 0.0f } };
    for (const auto& [bursts, bonus] : clapBonus)
    {
        s.bursts = bursts;
        EXPECT_NEAR (KitTestAccess::score (s, clap) - clapOne, bonus, 1e-6f) << bursts;
        EXPECT_NEAR (rimOne - KitTestAccess::score (s, rim), bursts < 2 ? 0.0f : 0.07f, 1e-6f) << bursts;
    }
}

// Too bright for anything but Perc, too long for the short drums, flat enough to be noisy:
// Snare 0.22 + 0.1, Open hat 0.26 x 2/3 + 0.2, Clap 0.36, Tom 0.2 x 1/6 + 0.1, all below their
// thresholds; Perc keeps its floor 0.3 and takes the slice.
TEST (KitAssignment, PercTakesWhatNothingElseWants)
{
    Slice s = zeroSlice();
    s.centroid = 30000.0f;
    s.flatness = 0.2f;
    s.decay = 1.2f;
    Kit kit;
    kit.slices = { s };
    KitTestAccess::assign (kit);
    for (int t = 0; t < 7; ++t)
    {
        EXPECT_LT (KitTestAccess::score (s, t), t == tom ? 0.4f : 0.45f) << t;
        EXPECT_EQ (kit.assigned[(size_t) t], -1) << t;
    }
    EXPECT_EQ (kit.assigned[perc], 0);
    EXPECT_FLOAT_EQ (kit.assignedScore[perc], 0.3f);
}

// The silent slice scores 0.6 for Rim and 0.39 for Kick: Rim takes it, and then no other track,
// Perc included, can have it.
TEST (KitAssignment, OneTrackPerSlice)
{
    Kit kit;
    kit.slices = { zeroSlice() };
    KitTestAccess::assign (kit);
    EXPECT_EQ (kit.assigned[rim], 0);
    EXPECT_FLOAT_EQ (kit.assignedScore[rim], 0.6f);
    for (int t = 0; t < 8; ++t)
        if (t != rim)
        {
            EXPECT_EQ (kit.assigned[(size_t) t], -1) << t;
            EXPECT_EQ (kit.assignedScore[(size_t) t], 0.0f) << t;
        }
}

// Two silent slices: Rim (0.6) takes one; Kick (0.39), Hat (0.36) and Tom (0.3) miss their
// thresholds, and Perc (0.3) takes the other.
TEST (KitAssignment, GreedyBestFirstThenThresholds)
{
    Kit kit;
    kit.slices = { zeroSlice(), zeroSlice() };
    kit.slices[1].start = 500;
    KitTestAccess::assign (kit);
    EXPECT_GE (kit.assigned[rim], 0);
    EXPECT_GE (kit.assigned[perc], 0);
    EXPECT_NE (kit.assigned[rim], kit.assigned[perc]);
    EXPECT_EQ (std::count (kit.assigned.begin(), kit.assigned.end(), -1), 6);
}

// Slice whose measures put it `apart` from the others: a different band and octave spacing of the
// centroid keep every pair at least 0.4 apart.
Slice distinctSlice (int i)
{
    Slice s;
    s.start = 1000 * i;
    s.bands[i % 5] = 1.0f;
    s.centroid = 30.0f * std::pow (2.5f, (float) (i / 5));
    s.peak = 0.5f;
    return s;
}

TEST (KitAssignment, DedupeKeepsTheLouderTwin)
{
    Kit kit;
    auto a = distinctSlice (0), b = distinctSlice (0), c = distinctSlice (1);
    a.strength = 1.0f; // 1 x 0.5
    b.start = 5000;
    b.strength = 0.8f;
    b.peak = 0.9f; // 0.8 x 0.9 = 0.72 wins
    c.start = 9000;
    kit.slices = { a, b, c };
    KitTestAccess::dedupe (kit);
    ASSERT_EQ (kit.slices.size(), 2u);
    EXPECT_EQ (kit.slices[0].start, 5000);
    EXPECT_EQ (kit.slices[1].start, 9000);
}

TEST (KitAssignment, DedupeKeeps24StrongestInTimeOrder)
{
    Kit kit;
    for (int i = 0; i < 40; ++i)
    {
        auto s = distinctSlice (i);
        s.strength = (float) ((i * 17) % 40 + 1); // a permutation of 1..40
        kit.slices.push_back (s);
    }
    KitTestAccess::dedupe (kit);

    std::vector<int> expected;
    for (int i = 0; i < 40; ++i)
        if ((i * 17) % 40 + 1 > 16)
            expected.push_back (1000 * i);
    ASSERT_EQ (kit.slices.size(), 24u);
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ (kit.slices[i].start, expected[i]);
}

TEST (KitAssignment, DedupeDistanceTerms)
{
    // Each pair differs in one measure only, just below or at the 0.4 limit.
    struct Case
    {
        const char* name;
        void (*change) (Slice&);
        bool duplicate;
    };
    const Case cases[] = {
        { "band shares 0.39 apart", [] (Slice& s) { s.bands[0] = 0.195f; s.bands[1] = 0.195f; }, true },
        { "band shares 0.5 apart", [] (Slice& s) { s.bands[0] = 0.25f; s.bands[1] = 0.25f; }, false },
        { "centroid an octave up", [] (Slice& s) { s.centroid = 2000.0f; }, false },
        { "centroid below 30 Hz counts as 30", [] (Slice& s) { s.centroid = 1.0f; }, true },
        { "flatness 0.6 apart", [] (Slice& s) { s.flatness = 1.1f; }, true },
        { "flatness 0.9 apart", [] (Slice& s) { s.flatness = 1.4f; }, false },
        { "decay below 10 ms counts as 10 ms", [] (Slice& s) { s.decay = 0.001f; }, true },
        { "decay four times longer", [] (Slice& s) { s.decay = 0.04f; }, false },
    };
    for (const auto& c : cases)
    {
        Slice a;
        a.centroid = 1000.0f;
        a.decay = 0.01f;
        a.strength = 1.0f;
        a.peak = 1.0f;
        if (std::string (c.name).find ("centroid below") != std::string::npos)
            a.centroid = 30.0f;
        Slice b = a;
        b.start = 100;
        b.strength = 0.5f;
        c.change (b);
        Kit kit;
        kit.slices = { a, b };
        KitTestAccess::dedupe (kit);
        EXPECT_EQ (kit.slices.size(), c.duplicate ? 1u : 2u) << c.name;
        EXPECT_EQ (kit.slices[0].start, 0) << c.name;
    }
}
} // namespace
} // namespace greel
