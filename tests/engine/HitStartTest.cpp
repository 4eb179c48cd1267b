/*
 * Checks the fields Hit::start sets from track settings. It covers gains under the two pan laws,
 * the tone filter's cutoff and coefficient, the decay floor, the tuning ratio and read increment,
 * and the fallback to a drum model when no slice can play. It also checks that a restart clears
 * all running state. oneSliceKit makes a kit with one slice of constant 0.5 samples, and withPan
 * sets only pan and level. A Hit counts as sampled only when a kit and a valid slice index are
 * passed.
 */
#include "engine/Hit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double pi = 3.141592653589793;

std::shared_ptr<greel::Kit> oneSliceKit (int length)
{
    auto kit = std::make_shared<greel::Kit>();
    kit->mono.assign ((size_t) length, 0.5f);
    kit->slices.push_back ({});
    kit->slices[0].length = length;
    return kit;
}

greel::TrackSettings withPan (float pan, float level)
{
    greel::TrackSettings s;
    s.pan = pan;
    s.level = level;
    return s;
}
} // namespace

TEST (HitStart, ModelsUseEqualPowerPan)
{
    // theta = (pan / 2 + 1 / 2) * pi / 2, gains cos and sin of it times level times 0.708.
    struct Case { float pan, level; double left, right; };
    // For example, pan 0.5 gives theta = 0.75 · pi / 2 = 0.375 pi. Pan -1 gives theta 0, so left
    // is 0.5 · 0.708 = 0.354 and right is 0.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.708 * std::sqrt (0.5), 0.708 * std::sqrt (0.5) },
        { 1.0f, 1.0f, 0.0, 0.708 },
        { -1.0f, 0.5f, 0.354, 0.0 },
        { 0.5f, 2.0f, 2 * 0.708 * std::cos (0.375 * pi), 2 * 0.708 * std::sin (0.375 * pi) },
    };
    for (const auto& c : cases)
    {
        greel::Hit hit;
        hit.start (1, 1.0f, withPan (c.pan, c.level), 44100.0, nullptr, -1, 1);
        EXPECT_NEAR (hit.gainLeft, c.left, 1e-6) << c.pan;
        EXPECT_NEAR (hit.gainRight, c.right, 1e-6) << c.pan;
        EXPECT_FALSE (hit.sampled);
    }
}

TEST (HitStart, SlicesUseBalancePan)
{
    // The centre keeps full level; only the far side is turned down, by cos(pi / 2 * |pan|).
    const auto kit = oneSliceKit (100);
    struct Case { float pan, level; double left, right; };
    // Pan 0.5 keeps right at 1 and scales left by cos(pi / 4) = sqrt(0.5). Level multiplies both
    // sides.
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0, 1.0 },
        { 0.5f, 1.0f, std::sqrt (0.5), 1.0 },
        { -0.5f, 2.0f, 2.0, 2 * std::sqrt (0.5) },
        { 1.0f, 1.0f, 0.0, 1.0 },
        { -3.0f, 1.0f, 1.0, 0.0 }, // clamped to full left
    };
    for (const auto& c : cases)
    {
        greel::Hit hit;
        hit.start (2, 1.0f, withPan (c.pan, c.level), 44100.0, kit.get(), 0, 1);
        ASSERT_TRUE (hit.sampled);
        EXPECT_NEAR (hit.gainLeft, c.left, 1e-6) << c.pan;
        EXPECT_NEAR (hit.gainRight, c.right, 1e-6) << c.pan;
    }
}

TEST (HitStart, ToneSetsTheOutputFilter)
{
    const auto kit = oneSliceKit (100);
    struct Case { bool sampled; float tone; double cutoff; bool open; };
    // Models use cutoff 500 · 2^(5 · tone), so 0.8 gives 8000 Hz and 1 gives 16000 Hz. Slices
    // reach 2^2.5 at tone 0.4 and at 0.8 sit at 16000 Hz with the filter marked open.
    const Case cases[] = {
        { false, 0.0f, 500.0, false },
        { false, 0.8f, 8000.0, false },  // 500 * 2^4
        { false, 1.0f, 16000.0, false },
        { true, 0.4f, 500.0 * std::pow (2.0, 2.5), false },
        { true, 0.8f, 16000.0, true },
        { true, 0.0f, 500.0, false },
    };
    for (const auto& c : cases)
    {
        greel::TrackSettings s;
        s.tone = c.tone;
        greel::Hit hit;
        // Slice 0 reaches start only in the sampled cases; without a kit it is ignored.
        hit.start (0, 1.0f, s, 48000.0, c.sampled ? kit.get() : nullptr, 0, 1);
        EXPECT_NEAR (hit.cutoff, c.cutoff, 1e-3 * c.cutoff) << c.tone;
        EXPECT_EQ (hit.toneOpen, c.open) << c.tone;
        // The coefficient is 1 - exp(-2 pi fc / fs), checked even when the filter is open.
        EXPECT_NEAR (hit.toneCoefficient, 1.0 - std::exp (-2 * pi * c.cutoff / 48000.0), 1e-6) << c.tone;
    }
}

TEST (HitStart, DecayFloorsForModelsButNotForSampleDecay)
{
    // Track decay 0.25 times a decay factor 0.3.
    greel::TrackSettings s;
    s.decay = 0.25f * 0.3f;
    const auto kit = oneSliceKit (100);
    greel::Hit model, sample;
    model.start (0, 1.0f, s, 44100.0, nullptr, -1, 1);
    sample.start (0, 1.0f, s, 44100.0, kit.get(), 0, 1);
    // Both paths floor decay at 0.2, while sampleDecay keeps the unfloored 0.075.
    EXPECT_DOUBLE_EQ (model.decay, 0.2);
    EXPECT_DOUBLE_EQ (sample.decay, 0.2);
    EXPECT_NEAR (sample.sampleDecay, 0.075, 1e-7);

    s.decay = 1.0f;
    sample.start (0, 1.0f, s, 44100.0, kit.get(), 0, 1);
    // At exactly 1 sampleDecay is 0, yet 0.998 is kept as given.
    EXPECT_EQ (sample.sampleDecay, 0.0);
    s.decay = 0.998f;
    sample.start (0, 1.0f, s, 44100.0, kit.get(), 0, 1);
    EXPECT_NEAR (sample.sampleDecay, 0.998, 1e-7);
}

TEST (HitStart, TuneSetsRatioAndIncrement)
{
    auto kit = oneSliceKit (200);
    kit->rate = 22050.0;
    kit->slices[0].start = 10;
    greel::TrackSettings s;
    s.tune = 12.0f;
    greel::Hit hit;
    hit.start (0, 1.0f, s, 44100.0, kit.get(), 0, 1);
    // +12 semitones gives ratio 2. The kit runs at half the engine rate, so the increment is 2 ·
    // 22050 / 44100 = 1. Reading begins at the slice's start, 10, and sliceSeconds is length over
    // kit rate.
    EXPECT_DOUBLE_EQ (hit.ratio, 2.0);
    EXPECT_DOUBLE_EQ (hit.increment, 1.0);
    EXPECT_DOUBLE_EQ (hit.position, 10.0);
    EXPECT_DOUBLE_EQ (hit.sliceSeconds, 200.0 / 22050.0);
    s.tune = -7.0f;
    hit.start (0, 1.0f, s, 44100.0, nullptr, -1, 1);
    // 2^(-7 / 12) ≈ 0.66742; the ratio is set without a kit as well.
    EXPECT_NEAR (hit.ratio, 0.6674199, 1e-7);
}

TEST (HitStart, WithoutPlayableSliceTheModelPlays)
{
    // An invalid slice index, or no kit, starts the drum model with the model's pan law;
    // the user-sound voice then plays model 5.
    const auto kit = oneSliceKit (100);
    greel::TrackSettings s;
    s.voice = 6;
    // -1 is negative; 1 and 7 lie past the only slice.
    for (int slice : { -1, 1, 7 })
    {
        greel::Hit hit;
        hit.start (0, 1.0f, s, 44100.0, kit.get(), slice, 1);
        EXPECT_TRUE (hit.active);
        EXPECT_FALSE (hit.sampled);
        EXPECT_EQ (hit.kit, nullptr);
        EXPECT_EQ (hit.voice, 5);
        EXPECT_NEAR (hit.gainLeft, 0.708 * std::sqrt (0.5), 1e-6);
    }
    s.voice = -2;
    greel::Hit hit;
    hit.start (0, 1.0f, s, 44100.0, nullptr, 0, 1);
    // A negative voice becomes 0.
    EXPECT_EQ (hit.voice, 0);
}

TEST (HitStart, RestartClearsTheRunningState)
{
    greel::TrackSettings s;
    s.voice = 2;
    greel::Hit fresh, reused;
    fresh.start (7, 1.0f, s, 44100.0, nullptr, -1, 8);
    reused.start (1, 1.0f, {}, 44100.0, nullptr, -1, 3);
    // Runs reused's drum state and time forward so that stale values would show after the restart.
    for (int j = 0; j < 300; ++j)
    {
        reused.nextDrum();
        reused.time += 1.0 / 44100.0;
    }
    reused.start (7, 1.0f, s, 44100.0, nullptr, -1, 8);
    for (int j = 0; j < 300; ++j)
    {
        ASSERT_EQ (reused.nextDrum(), fresh.nextDrum());
        // Times are kept in step so that any difference comes from state that start failed to
        // reset.
        reused.time = fresh.time += 1.0 / 44100.0;
    }
}
