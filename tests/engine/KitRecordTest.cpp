/*
 * Checks that a fresh Kit has rate 44100, empty sample buffers and slices, and no slice assigned
 * to any of the eight tracks with zero score. It also checks each Slice field's default and that a
 * Slice packs into seventeen 4-byte words.
 */
#include "usersound/Kit.h"

#include <gtest/gtest.h>

#include <memory>

TEST (KitRecord, Defaults)
{
    const auto kit = std::make_shared<greel::Kit>();
    EXPECT_EQ (kit->rate, 44100.0);
    EXPECT_TRUE (kit->mono.empty() && kit->left.empty() && kit->right.empty() && kit->slices.empty());
    for (int t = 0; t < 8; ++t)
    {
        EXPECT_EQ (kit->assigned[(size_t) t], -1);
        EXPECT_EQ (kit->assignedScore[(size_t) t], 0.0f);
    }

    // Fails to compile if a field is added or widened or padding appears.
    static_assert (sizeof (greel::Slice) == 17 * 4, "a slice is seventeen 4-byte words");
    const greel::Slice s;
    EXPECT_EQ (s.start, 0);
    EXPECT_EQ (s.length, 0);
    EXPECT_EQ (s.centroid, 0.0f);
    EXPECT_EQ (s.peak, 0.0f);
    EXPECT_EQ (s.gain, 1.0f);
    EXPECT_EQ (s.strength, 0.0f);
    for (float b : s.bands)
        EXPECT_EQ (b, 0.0f);
    EXPECT_EQ (s.flatness, 0.5f);
    EXPECT_EQ (s.periodicity, 0.0f);
    EXPECT_EQ (s.pitch, 0.0f);
    EXPECT_EQ (s.decay, 0.1f);
    EXPECT_EQ (s.attack, 0.002f);
    EXPECT_EQ (s.bursts, 1);
}
