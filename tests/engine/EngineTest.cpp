/*
 * Checks greel::Engine's defaults, its static one-sample voice step, and its block render against
 * that step. Buffers holds a stereo pair that is compared bit for bit. voiceSettings builds
 * TrackSettings with only voice and pan changed. Tests either start Hit objects in engine.voices
 * and render them, or step a copy by hand with stepVoice. That step adds into the left and right
 * it is given, so hand-stepped output can be matched sample for sample with what render writes.
 */
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct Buffers
{
    explicit Buffers (int n, float fill = 0.0f) : left ((size_t) n, fill), right ((size_t) n, fill) {}
    std::vector<float> left, right;
    bool operator== (const Buffers& o) const
    {
        // memcmp compares raw bytes, so a NaN matches an identical NaN and -0.0 differs from 0.0,
        // which float == would not tell apart. The length is taken from this side, so both buffers
        // must be the same size.
        return std::memcmp (left.data(), o.left.data(), left.size() * sizeof (float)) == 0
            && std::memcmp (right.data(), o.right.data(), right.size() * sizeof (float)) == 0;
    }
};

greel::TrackSettings voiceSettings (int voice, float pan = 0.0f)
{
    greel::TrackSettings s;
    s.voice = voice;
    s.pan = pan;
    return s;
}
} // namespace

TEST (Engine, DefaultsAndPanOffsets)
{
    greel::Engine engine;
    EXPECT_EQ (engine.sampleRate, 44100.0);
    // Expected intrinsicPan, indexed by track.
    const float offsets[8] = { 0.0f, 0.0f, 0.25f, -0.25f, -0.35f, 0.15f, 0.3f, -0.15f };
    for (int t = 0; t < 8; ++t)
    {
        EXPECT_EQ (greel::Engine::intrinsicPan[t], offsets[t]) << t;
        EXPECT_EQ (engine.sources[t].kit, nullptr);
        EXPECT_EQ (engine.sources[t].slice, -1);
        EXPECT_EQ (engine.settings[t].decay, 1.0f);
        EXPECT_EQ (engine.settings[t].tone, 0.8f);
        EXPECT_EQ (engine.meters[t], 0.0f);
        EXPECT_EQ (engine.stealCounters[t], 0);
    }
    for (const auto& v : engine.voices)
        EXPECT_FALSE (v.active);
}

TEST (Engine, VoiceStepFiltersScalesAndAdvancesTime)
{
    // A drum: smooth = coefficient * d on the first sample, then velocity and gain per side.
    greel::TrackSettings s = voiceSettings (0, 0.5f);
    s.tone = 0.2f;
    greel::Hit hit, twin;
    hit.start (1, 0.5f, s, 48000.0, nullptr, -1, 3);
    twin.start (1, 0.5f, s, 48000.0, nullptr, -1, 3);
    // twin is started identically, so its first nextDrum value is the drum sample hit will
    // produce. Calling nextDrum on hit itself would advance it.
    const float d = twin.nextDrum();
    float left = 0.25f, right = -0.25f;
    greel::Engine::stepVoice (hit, left, right);
    const float smooth = d * hit.toneCoefficient;
    // The step adds onto the 0.25 already there, scaled by velocity 0.5 and the side's gain.
    EXPECT_FLOAT_EQ (left, 0.25f + smooth * 0.5f * hit.gainLeft);
    EXPECT_FLOAT_EQ (right, -0.25f + smooth * 0.5f * hit.gainRight);
    // One step advances time by exactly one sample period.
    EXPECT_DOUBLE_EQ (hit.time, 1.0 / 48000.0);

    // A slice with tone 0.8 or more bypasses the filter; below it, it is filtered per side.
    auto kit = std::make_shared<greel::Kit>();
    kit->mono.assign (1000, 1.0f);
    kit->slices.push_back ({});
    kit->slices[0].length = 1000;
    double fadeIn = 0.0, filtered = 0.0, state = 0.0; // a constant 1 under the 0.5 ms fade-in
    const double coefficient = 1.0 - std::exp (-2.0 * 3.141592653589793 * 500.0 * std::pow (2.0, 2.5) / 44100.0);
    for (int j = 0; j < 100; ++j)
    {
        // 0.5 ms at 44.1 kHz is 22.05 samples, so sample j has gain min(j / 22.05, 1). With a
        // slice of constant 1 the output is that gain, and r accumulates it over 100 steps.
        fadeIn += std::min (j / 22.05, 1.0);
        // The same ramp through a one-pole filter whose state starts at zero, at the cutoff 500 ·
        // 2^2.5 Hz that tone 0.4 gives a slice.
        state += coefficient * (std::min (j / 22.05, 1.0) - state);
        filtered += state;
    }
    for (float tone : { 0.8f, 0.4f })
    {
        s = voiceSettings (6);
        s.tone = tone;
        // Voice 6 with kit and slice 0 plays the slice. At pan 0 the balance law leaves gain 1 on
        // each side.
        hit.start (0, 1.0f, s, 44100.0, kit.get(), 0, 1);
        float l = 0.0f, r = 0.0f;
        for (int j = 0; j < 100; ++j)
            greel::Engine::stepVoice (hit, l, r);
        if (tone >= 0.8f)
            EXPECT_NEAR (r, fadeIn, 1e-4);
        else
            EXPECT_NEAR (r, filtered, 1e-4);
        EXPECT_EQ (l, r);
    }
}

TEST (Engine, RenderOfNothingChangesNothing)
{
    greel::Engine engine;
    engine.meters[2] = 0.5f;
    engine.voices[8].start (2, 1.0f, {}, 44100.0, nullptr, -1, 1);
    Buffers before (64, 0.125f);
    before.left[3] = -0.0f;
    // A NaN and a negative zero make any write to the buffers visible to the bitwise comparison.
    before.right[5] = NAN;
    Buffers after = before;
    // A zero-length render must leave buffers, meters and the active voice's time untouched.
    engine.render (after.left.data(), after.right.data(), 0);
    EXPECT_TRUE (after == before);
    EXPECT_EQ (engine.meters[2], 0.5f);
    EXPECT_EQ (engine.voices[8].time, 0.0);

    // With no voice sounding the buffers stay bit for bit what they were.
    engine.voices[8].active = false;
    // Even adding 0.0 would turn the -0.0 at index 3 into +0.0, so silence must mean no writes at
    // all.
    engine.render (after.left.data(), after.right.data(), 64);
    EXPECT_TRUE (after == before);
}

TEST (Engine, MetersFallByTheFactorPerSample)
{
    // 0.9992^n < 0.001 from n = 8632 on: about 196 ms at 44.1 kHz.
    for (int block : { 1, 64, 8640 })
    {
        greel::Engine engine;
        Buffers b (block);
        engine.meters[5] = 1.0f;
        int done = 0;
        // This stops at the last whole block ending at or before 8600, short of 8632. A block of
        // 8640 runs nothing here, hence the done > 0 guard.
        for (; done + block <= 8600; done += block)
            engine.render (b.left.data(), b.right.data(), block);
        if (done > 0)
            EXPECT_GT (engine.meters[5], 0.001f) << block;
        // All three block sizes divide 8640, so every run ends after exactly 8640 samples.
        for (; done < 8640; done += block)
            engine.render (b.left.data(), b.right.data(), block);
        EXPECT_LT (engine.meters[5], 0.001f) << block;
        // The meter equals 0.9992^8640 however the samples were split into blocks.
        EXPECT_NEAR (engine.meters[5], std::pow (0.9992, 8640), 2e-5) << block;
    }
}

TEST (Engine, HitsOnOneTrackAdd)
{
    const int n = 2048;
    auto renderWith = [n] (bool first, bool second)
    {
        greel::Engine engine;
        if (first)
            engine.voices[4].start (1, 0.9f, voiceSettings (0), engine.sampleRate, nullptr, -1, 1);
        if (second)
            engine.voices[6].start (1, 0.6f, voiceSettings (3, -0.4f), engine.sampleRate, nullptr, -1, 2);
        Buffers b (n);
        engine.render (b.left.data(), b.right.data(), n);
        return b;
    };
    const auto a = renderWith (true, false), b = renderWith (false, true), both = renderWith (true, true);
    Buffers sum (n);
    for (int j = 0; j < n; ++j)
    {
        sum.left[(size_t) j] = a.left[(size_t) j] + b.left[(size_t) j];
        sum.right[(size_t) j] = a.right[(size_t) j] + b.right[(size_t) j];
    }
    // Exact equality needs render to add each voice into the zeroed buffer with nothing applied to
    // the mix as a whole, so (0 + a) + b matches a + b.
    EXPECT_TRUE (both == sum);
    // Rules out a pass where the hit is silent.
    EXPECT_FALSE (a == Buffers (n));
}

TEST (Engine, RenderStepsVoicesUntilTheyEnd)
{
    // A 606 clap (tail 0.1 s, ends near 0.57 s) inside a 1 s render; the rest of the stretch stays untouched.
    greel::Engine engine;
    engine.voices[20].start (5, 1.0f, voiceSettings (2), engine.sampleRate, nullptr, -1, 9);
    // A copy taken before rendering; stepping it alone must reproduce render's samples.
    greel::Hit alone = engine.voices[20];
    Buffers b (44100);
    engine.render (b.left.data(), b.right.data(), 44100);
    EXPECT_FALSE (engine.voices[20].active);
    int produced = 0;
    // l and r are reset each sample because stepVoice adds. produced counts samples until the copy
    // ends.
    for (float l = 0.0f, r = 0.0f; alone.active; l = r = 0.0f, ++produced)
    {
        greel::Engine::stepVoice (alone, l, r);
        ASSERT_LT (produced, 44100);
        ASSERT_EQ (b.left[(size_t) produced], l) << produced;
    }
    // Once the voice is inactive nothing more is written.
    for (size_t j = (size_t) produced; j < b.left.size(); ++j)
        ASSERT_EQ (b.left[j], 0.0f);
}
