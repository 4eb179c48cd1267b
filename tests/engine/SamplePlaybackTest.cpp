#include "engine/Hit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

struct Played
{
    std::vector<float> left, right;
    bool endedAtLastCall = false;
};

// Steps a slice the way the engine's voice step does, without its filter and gains.
Played play (const greel::Kit& kit, int slice, const greel::TrackSettings& settings, double fs, int count)
{
    greel::Hit hit;
    hit.start (0, 1.0f, settings, fs, &kit, slice, 1);
    Played p;
    for (int j = 0; j < count && hit.active; ++j)
    {
        float l = -9.0f, r = -9.0f;
        hit.nextSample (l, r);
        p.left.push_back (l);
        p.right.push_back (r);
        hit.time += 1.0 / fs;
    }
    p.endedAtLastCall = ! hit.active;
    return p;
}

std::shared_ptr<greel::Kit> kitOf (std::vector<float> mono, double rate, int start, int length)
{
    auto kit = std::make_shared<greel::Kit>();
    kit->mono = std::move (mono);
    kit->rate = rate;
    kit->slices.push_back ({});
    kit->slices[0].start = start;
    kit->slices[0].length = length;
    return kit;
}

// The fade-in after the start and the fade-out before the slice end, at read index i.
double fades (double t, long end, long i, double rate)
{
    return std::min (t / 0.0005, 1.0) * std::min ((double) (end - i) / rate / 0.012, 1.0);
}

double catmullRom (double y0, double y1, double y2, double y3, double f)
{
    // The cubic through y1, y2 with end slopes (y2 - y0) / 2 and (y3 - y1) / 2, in Hermite form.
    const double m1 = 0.5 * (y2 - y0), m2 = 0.5 * (y3 - y1);
    const double f2 = f * f, f3 = f2 * f;
    return (2 * f3 - 3 * f2 + 1) * y1 + (f3 - 2 * f2 + f) * m1 + (-2 * f3 + 3 * f2) * y2 + (f3 - f2) * m2;
}
} // namespace

TEST (SamplePlayback, EqualRatesCopySampleBySample)
{
    std::vector<float> mono (4800);
    for (size_t k = 0; k < mono.size(); ++k)
        mono[k] = (float) std::sin (0.37 * (double) k) * 0.9f + 1e-3f * (float) (k % 7);
    auto kit = kitOf (mono, 48000.0, 100, 4000);
    kit->slices[0].gain = 0.25f; // never applied
    const auto p = play (*kit, 0, {}, 48000.0, 10000);
    // Between the 0.5 ms fade-in and the 12 ms (576 samples) fade-out the output is the source itself.
    for (size_t j = 30; j < 4000 - 600; ++j)
    {
        ASSERT_EQ (p.left[j], mono[100 + j]) << j;
        ASSERT_EQ (p.right[j], mono[100 + j]) << j;
    }
}

TEST (SamplePlayback, FadesInAndOutAndEndsTwoSamplesBeforeTheEnd)
{
    const int length = 2000;
    const auto kit = kitOf (std::vector<float> (length, 1.0f), 44100.0, 0, length);
    const auto p = play (*kit, 0, {}, 44100.0, 10000);
    // Reads at i = 0 .. end - 3, then the call at end - 2 returns silence and ends the hit.
    ASSERT_EQ (p.left.size(), (size_t) length - 1);
    EXPECT_TRUE (p.endedAtLastCall);
    EXPECT_EQ (p.left.back(), 0.0f);
    EXPECT_EQ (p.right.back(), 0.0f);
    for (int j = 0; j < length - 2; ++j)
        ASSERT_NEAR (p.left[(size_t) j], fades (j / 44100.0, length, j, 44100.0), 1e-6) << j;
    EXPECT_EQ (p.left[0], 0.0f);
    EXPECT_NEAR (p.left[11], 11 / 44100.0 / 0.0005, 1e-6); // 0.4989 on the way in
    EXPECT_NEAR (p.left[1000], 1.0f, 0.0f);
    EXPECT_NEAR (p.left[length - 3], 3 / 44100.0 / 0.012, 1e-6); // 0.0057 on the way out
}

TEST (SamplePlayback, CatmullRomIsExactOnARamp)
{
    std::vector<float> ramp (1000);
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = 0.001f * (float) k;
    const auto kit = kitOf (ramp, 22050.0, 10, 900);
    for (float tune : { 0.0f, 1.0f, -3.0f })
    {
        greel::TrackSettings s;
        s.tune = tune;
        const double increment = std::pow (2.0, tune / 12.0) * 22050.0 / 44100.0;
        const auto p = play (*kit, 0, s, 44100.0, 100000);
        double position = 10.0; // accumulated as the player does, so truncation agrees at whole positions
        for (size_t j = 0; j + 1 < p.left.size(); ++j, position += increment)
        {
            const double expected = 0.001 * position * fades (j / 44100.0, 910, (long) position, 22050.0);
            ASSERT_NEAR (p.left[j], expected, 2e-6) << "tune " << tune << " sample " << j;
        }
        // Reads go on while the index stays below 908 (two before the end), then one silent call ends it.
        EXPECT_NEAR ((double) p.left.size(), std::ceil ((908 - 10) / increment) + 1, 1.0) << tune;
    }
}

TEST (SamplePlayback, CatmullRomFollowsASine)
{
    std::vector<float> mono (3000);
    for (size_t k = 0; k < mono.size(); ++k)
        mono[k] = (float) std::sin (2 * pi * 0.01 * (double) k);
    // Starting at 0 also reads the repeated first sample as the left neighbour.
    const auto kit = kitOf (mono, 32000.0, 0, 3000);
    const double increment = 32000.0 / 44100.0;
    const auto p = play (*kit, 0, {}, 44100.0, 100000);
    ASSERT_GT (p.left.size(), 4000u);
    double position = 0.0;
    for (size_t j = 0; j + 1 < p.left.size(); ++j, position += increment)
    {
        const auto i = (size_t) position;
        const double f = position - (double) i;
        const double g = fades (j / 44100.0, 3000, (long) i, 32000.0);
        const double y0 = mono[i == 0 ? 0 : i - 1];
        ASSERT_NEAR (p.left[j], catmullRom (y0, mono[i], mono[i + 1], mono[i + 2], f) * g, 2e-6) << j;
        if (i > 0)
            ASSERT_NEAR (p.left[j], std::sin (2 * pi * 0.01 * position) * g, 5e-5) << j;
    }
}

TEST (SamplePlayback, StereoKitsPlayTheirOwnChannels)
{
    auto kit = kitOf (std::vector<float> (2000, 0.5f), 44100.0, 0, 2000);
    const auto p = play (*kit, 0, {}, 44100.0, 200);
    EXPECT_EQ (p.left, p.right);
    EXPECT_EQ (p.left[100], 0.5f);
    kit->left.assign (2000, 0.25f);
    kit->right.assign (2000, -0.75f);
    const auto q = play (*kit, 0, {}, 44100.0, 200);
    EXPECT_EQ (q.left[100], 0.25f);
    EXPECT_EQ (q.right[100], -0.75f);
}

TEST (SamplePlayback, SampleDecayShapesTheSlice)
{
    // Decay 0.25 x 0.3 = 0.075: tau = max(seconds * 0.6 * 0.075^2 / 0.975, 0.015).
    struct Case { int seconds; double tau; };
    for (auto c : { Case { 1, 0.015 }, Case { 10, 10 * 0.6 * 0.005625 / 0.975 } })
    {
        const int length = c.seconds * 8000;
        const auto kit = kitOf (std::vector<float> ((size_t) length, 1.0f), 8000.0, 0, length);
        greel::TrackSettings s;
        s.decay = 0.25f * 0.3f;
        const auto p = play (*kit, 0, s, 8000.0, 2000);
        for (int j = 4; j < 2000; ++j)
            ASSERT_NEAR (p.left[(size_t) j], std::exp (-(j / 8000.0) / c.tau), 1e-6) << c.seconds << " s, sample " << j;
    }
    // At decay 1 nothing shapes the slice between the fades.
    const auto kit = kitOf (std::vector<float> (8000, 1.0f), 8000.0, 0, 8000);
    EXPECT_EQ (play (*kit, 0, {}, 8000.0, 2000).left[1000], 1.0f);
}

TEST (SamplePlayback, TooShortSlicesEndAtOnce)
{
    struct Case { int size, start, length; };
    // Two samples; a slice starting two before the end of the sound; an empty slice.
    for (auto c : { Case { 100, 10, 2 }, Case { 100, 98, 50 }, Case { 100, 0, 0 } })
    {
        const auto kit = kitOf (std::vector<float> ((size_t) c.size, 1.0f), 44100.0, c.start, c.length);
        const auto p = play (*kit, 0, {}, 44100.0, 100);
        ASSERT_EQ (p.left.size(), 1u);
        EXPECT_TRUE (p.endedAtLastCall);
        EXPECT_EQ (p.left[0], 0.0f);
    }
    const auto three = kitOf (std::vector<float> (100, 1.0f), 44100.0, 5, 3);
    EXPECT_EQ (play (*three, 0, {}, 44100.0, 100).left.size(), 2u);
}
