#include "engine/Limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (Limiter, PreparedForOnePointFiveMillisecondsOfLookAhead)
{
    greel::Limiter limiter;
    EXPECT_FALSE (limiter.isPrepared());
    limiter.prepare (48000.0);
    EXPECT_TRUE (limiter.isPrepared());
    EXPECT_EQ (limiter.delayLength, 72);
    EXPECT_FLOAT_EQ (limiter.gain, 1.0f);
    EXPECT_FLOAT_EQ (limiter.attack, (float) (1.0 - std::exp (-1.0 / 24.0)));
    EXPECT_FLOAT_EQ (limiter.release, (float) (1.0 - std::exp (-1.0 / 5760.0)));
}

TEST (Limiter, QuietSignalIsOnlyDelayed)
{
    greel::Limiter limiter;
    limiter.prepare (44100.0);
    std::vector<float> left (1000), right (1000), inLeft (1000);
    for (int i = 0; i < 1000; ++i)
        inLeft[i] = left[i] = 0.5f * std::sin (0.01f * (float) i);
    limiter.process (left.data(), right.data(), 1000);
    for (int i = 0; i < 66; ++i)
        ASSERT_EQ (left[i], 0.0f);
    for (int i = 66; i < 1000; ++i)
        ASSERT_EQ (left[i], inLeft[i - 66]) << i;
}

TEST (Limiter, SteadyLoudSignalSettlesAtTheCeilingAndNeverPassesFullScale)
{
    greel::Limiter limiter;
    limiter.prepare (44100.0);
    const int n = 44100;
    std::vector<float> left (n, 3.0f), right (n, -3.0f);
    limiter.process (left.data(), right.data(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_LE (std::abs (left[i]), 1.0f);
    // Sixty attack time constants in, the gain has reached 0.92 / 3.
    for (int i = 2000; i < n; ++i)
    {
        ASSERT_NEAR (left[i], 0.92f, 1e-4f) << i;
        ASSERT_NEAR (right[i], -0.92f, 1e-4f) << i;
    }
}
