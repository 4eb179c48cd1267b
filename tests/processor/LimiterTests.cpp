#include "engine/Limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

TEST (Limiter, RunningMaximumLimitsLikeAScanOfTheWindow)
{
    // The limiter worked with a plain scan of its whole peak ring at every sample.
    struct ScanLimiter
    {
        greel::Limiter state;
        void process (float* left, float* right, int count)
        {
            auto& s = state;
            for (int i = 0; i < count; ++i)
            {
                const float l = left[i], r = right[i];
                s.peaks[(size_t) s.writeIndex] = std::max (std::abs (l), std::abs (r));
                float m = 0.0f;
                for (float p : s.peaks)
                    m = std::max (m, p);
                const float target = m > 0.92f ? 0.92f / m : 1.0f;
                s.gain += (target - s.gain) * (s.gain > target ? s.attack : s.release);
                left[i] = std::clamp (s.delayLeft[(size_t) s.writeIndex] * s.gain, -1.0f, 1.0f);
                right[i] = std::clamp (s.delayRight[(size_t) s.writeIndex] * s.gain, -1.0f, 1.0f);
                s.delayLeft[(size_t) s.writeIndex] = l;
                s.delayRight[(size_t) s.writeIndex] = r;
                s.writeIndex = (s.writeIndex + 1) % s.delayLength;
            }
        }
    };
    for (double rate : { 44100.0, 48000.0, 4000.0 })
    {
        greel::Limiter limiter;
        ScanLimiter scan;
        limiter.prepare (rate);
        scan.state.prepare (rate);
        // Bursts, steady stretches, equal peaks and silence, over blocks of changing size.
        const int n = 30000;
        std::vector<float> left (n), right (n);
        uint32_t x = 7;
        for (int i = 0; i < n; ++i)
        {
            x = x * 1664525u + 1013904223u;
            const float level = (i / 700) % 3 == 0 ? 2.5f : (i / 700) % 3 == 1 ? 0.5f : 0.0f;
            const float v = (i % 50 < 10) ? 1.5f : level * (float) (x >> 8) / 16777216.0f;
            left[(size_t) i] = (i % 3 == 0) ? v : -v;
            right[(size_t) i] = (i % 5 == 0) ? 1.5f : 0.3f * v;
        }
        auto expectedLeft = left, expectedRight = right;
        for (int pos = 0, size = 1; pos < n; pos += size, size = size % 300 + 37)
        {
            const int count = std::min (size, n - pos);
            limiter.process (left.data() + pos, right.data() + pos, count);
            scan.process (expectedLeft.data() + pos, expectedRight.data() + pos, count);
        }
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (left[(size_t) i], expectedLeft[(size_t) i]) << rate << " " << i;
            ASSERT_EQ (right[(size_t) i], expectedRight[(size_t) i]) << rate << " " << i;
        }
    }
}
