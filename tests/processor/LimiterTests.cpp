#include "engine/Limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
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

namespace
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

uint32_t bitsOf (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// Both over the same signal in blocks of changing size, from a single sample up, giving the same bits.
void expectLimitsLikeAScan (double rate, std::vector<float> left, std::vector<float> right)
{
    greel::Limiter limiter;
    ScanLimiter scan;
    limiter.prepare (rate);
    scan.state.prepare (rate);
    const int n = (int) left.size();
    auto expectedLeft = left, expectedRight = right;
    for (int pos = 0, size = 1; pos < n; pos += size, size = size % 300 + 37)
    {
        const int count = std::min (size, n - pos);
        limiter.process (left.data() + pos, right.data() + pos, count);
        scan.process (expectedLeft.data() + pos, expectedRight.data() + pos, count);
    }
    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ (bitsOf (left[(size_t) i]), bitsOf (expectedLeft[(size_t) i])) << rate << " " << i;
        ASSERT_EQ (bitsOf (right[(size_t) i]), bitsOf (expectedRight[(size_t) i])) << rate << " " << i;
    }
}
} // namespace

TEST (Limiter, RunningMaximumLimitsLikeAScanOfTheWindow)
{
    for (double rate : { 44100.0, 48000.0, 4000.0 })
    {
        // Bursts, steady stretches, equal peaks and silence.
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
        expectLimitsLikeAScan (rate, left, right);
    }
}

TEST (Limiter, SettledGainAndStrayValuesLimitLikeAScan)
{
    // Short loud bursts far apart: after each the gain climbs back until the release step no
    // longer moves it (at the two low rates, one with a ring of 9), and the block after a loud one
    // must not carry its maxima on. A NaN inside a burst, which the window passes over, and an
    // infinity, which takes the gain towards 0.
    for (double rate : { 4000.0, 6000.0, 44100.0 })
    {
        const int n = 40000;
        std::vector<float> left (n), right (n);
        uint32_t x = 11;
        for (int i = 0; i < n; ++i)
        {
            x = x * 1664525u + 1013904223u;
            const int phase = i % 13000;
            const float level = phase >= 1000 && phase < 1200 ? 2.0f : 0.4f;
            left[(size_t) i] = level * ((float) (x >> 8) / 8388608.0f - 1.0f);
            right[(size_t) i] = 0.5f * left[(size_t) i];
        }
        left[14100] = std::numeric_limits<float>::quiet_NaN();
        right[33000] = std::numeric_limits<float>::infinity();
        expectLimitsLikeAScan (rate, left, right);
    }
}

TEST (Limiter, SilenceSkippedAtRestLimitsLikeAScan)
{
    // Bursts between stretches of zeros; blocks of zeros go through the silence path. Loud bursts
    // leave the gain climbing back through a long silence until it settles; quiet ones, many and
    // close, end at every point of the ring and in blocks of 1 to 7 samples, so the silence comes
    // to the ring's length one sample at a time. Rings of 8, 9 and 66 samples.
    struct Case
    {
        double rate;
        float level;
        int burst, quiet, sizes;
    };
    for (const Case c : { Case { 4000.0, 2.0f, 700, 6000, 300 }, Case { 6000.0, 0.5f, 40, 23, 7 },
                          Case { 44100.0, 3.0f, 700, 66150, 300 }, Case { 44100.0, 0.3f, 90, 151, 7 } })
    {
        const int period = c.burst + c.quiet, n = std::max (3 * period, 60 * period / (c.sizes == 7 ? 1 : 20));
        std::vector<float> left (n, 0.0f), right (n, 0.0f);
        uint32_t x = 5;
        for (int i = 0; i < n; ++i)
            if (i % period < c.burst)
            {
                x = x * 1664525u + 1013904223u;
                left[(size_t) i] = c.level * ((float) (x >> 8) / 8388608.0f - 1.0f);
                right[(size_t) i] = -0.7f * left[(size_t) i];
            }

        greel::Limiter limiter;
        ScanLimiter scan;
        limiter.prepare (c.rate);
        scan.state.prepare (c.rate);
        auto expectedLeft = left, expectedRight = right;
        int restingBlocks = 0;
        for (int pos = 0, size = 1; pos < n; pos += size, size = c.sizes == 7 ? size % 7 + 1 : size % 300 + 37)
        {
            const int count = std::min (size, n - pos);
            float* l = left.data() + pos;
            float* r = right.data() + pos;
            const bool zeros = std::all_of (l, l + count, [] (float v) { return v == 0.0f; })
                               && std::all_of (r, r + count, [] (float v) { return v == 0.0f; });
            if (zeros)
                limiter.processSilence (l, r, count);
            else
                limiter.process (l, r, count);
            restingBlocks += limiter.isResting() ? 1 : 0;
            scan.process (expectedLeft.data() + pos, expectedRight.data() + pos, count);
        }
        EXPECT_GT (restingBlocks, 0) << c.rate;
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (bitsOf (left[(size_t) i]), bitsOf (expectedLeft[(size_t) i])) << c.rate << " " << i;
            ASSERT_EQ (bitsOf (right[(size_t) i]), bitsOf (expectedRight[(size_t) i])) << c.rate << " " << i;
        }
    }
}
