#include "engine/Engine.h"
#include "engine/Limiter.h"
#include "tests/support/ReferenceDrum.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480; // 10 ms

greel::TrackSettings longSettings (int voice)
{
    greel::TrackSettings s;
    s.voice = voice;
    s.decay = 4.0f;
    s.tone = 0.6f;
    return s;
}

// One voice of every model of a family, or of a slice, restarted whenever it ends.
void voiceCost (benchmark::State& state, int track, const greel::Kit* kit, float tune)
{
    greel::Hit hits[6];
    unsigned seed = 1;
    auto restart = [&] (int v)
    {
        auto s = longSettings (kit != nullptr ? 6 : v);
        s.tune = tune;
        hits[v].start (track, 1.0f, s, rate, kit, 0, seed++);
    };
    for (int v = 0; v < 6; ++v)
        restart (v);
    float left = 0.0f, right = 0.0f;
    for (auto _ : state)
    {
        for (int v = 0; v < 6; ++v)
        {
            for (int j = 0; j < block; ++j)
                greel::Engine::stepVoice (hits[v], left, right);
            if (! hits[v].active)
                restart (v);
        }
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }
    state.counters["ns_per_voice_sample"] = benchmark::Counter (6.0 * block * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The voice step as it was with the straightforward formulas: one model sample, the tone filter,
// the time, the gains.
void referenceStep (greel::Hit& hit, float& left, float& right) noexcept
{
    const float d = greel::reference::nextDrum (hit);
    hit.smoothLeft = hit.smoothLeft + (d - hit.smoothLeft) * hit.toneCoefficient;
    hit.time += 1.0 / hit.sampleRate;
    left += hit.smoothLeft * hit.velocity * hit.gainLeft;
    right += hit.smoothLeft * hit.velocity * hit.gainRight;
}

// The drum models as the engine renders them against the straightforward formulas, both in each
// iteration so that both see the same machine load: every model of the given tracks, one voice
// each, restarted whenever it ends. Counters: ns per voice-sample of each and their ratio (goal 4).
void modelSpeedup (benchmark::State& state, int firstTrack, int lastTrack)
{
    const int models = 6 * (lastTrack - firstTrack + 1);
    std::vector<greel::Engine> engines ((size_t) models);
    std::vector<greel::Hit> references ((size_t) models);
    unsigned seed = 1;
    auto restart = [&] (int m)
    {
        const int track = firstTrack + m / 6;
        auto& engine = engines[(size_t) m];
        engine.sampleRate = rate;
        engine.voices[4 * track].start (track, 1.0f, longSettings (m % 6), rate, nullptr, -1, seed);
        references[(size_t) m] = engine.voices[4 * track];
        ++seed;
    };
    for (int m = 0; m < models; ++m)
        restart (m);

    std::vector<float> left (block), right (block);
    double fastSeconds = 0.0, referenceSeconds = 0.0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (auto& engine : engines)
            engine.render (left.data(), right.data(), block);
        const auto t1 = Clock::now();
        for (auto& hit : references)
            for (int j = 0; j < block && hit.active; ++j)
                referenceStep (hit, left[(size_t) j], right[(size_t) j]);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        fastSeconds += std::chrono::duration<double> (t1 - t0).count();
        referenceSeconds += std::chrono::duration<double> (t2 - t1).count();
        // Both sides end their hits on the same sample, so they restart together.
        for (int m = 0; m < models; ++m)
            if (! references[(size_t) m].active)
                restart (m);
    }
    const double voiceSamples = (double) state.iterations() * models * block;
    state.counters["fast_ns"] = fastSeconds * 1e9 / voiceSamples;
    state.counters["formula_ns"] = referenceSeconds * 1e9 / voiceSamples;
    state.counters["speedup"] = referenceSeconds / fastSeconds;
    state.counters["goal_speedup"] = 4.0;
}

void family (benchmark::State& state)
{
    const int track = (int) state.range (0);
    modelSpeedup (state, track, track);
}

void allModels (benchmark::State& state)
{
    modelSpeedup (state, 0, 7);
}

std::shared_ptr<greel::Kit> longKit()
{
    auto kit = std::make_shared<greel::Kit>();
    kit->mono.resize (48000 * 20);
    for (size_t k = 0; k < kit->mono.size(); ++k)
        kit->mono[k] = (float) std::sin (0.05 * (double) k);
    kit->rate = rate;
    kit->slices.push_back ({});
    kit->slices[0].length = (int32_t) kit->mono.size();
    return kit;
}

void sliceCopy (benchmark::State& state)
{
    const auto kit = longKit();
    voiceCost (state, 0, kit.get(), 0.0f);
}

void sliceInterpolated (benchmark::State& state)
{
    const auto kit = longKit();
    voiceCost (state, 0, kit.get(), 0.5f);
}

// All 32 voices sounding at once; realtime_share is the part of one core they take at 48 kHz.
// The arguments pick the instruction set of the lanes (0 plain x86-64, 1 AVX2) and whether the
// engine keeps recordings of its hits, as the plug-in's does (1), or renders every sample (0).
void allVoices (benchmark::State& state)
{
    const auto path = (greel::lanes::VectorPath) state.range (0);
    if (! greel::lanes::available (path))
    {
        state.SkipWithError ("this processor has no AVX2");
        return;
    }
    auto engine = std::make_unique<greel::Engine>();
    if (state.range (1) != 0)
        engine->prepare (rate);
    engine->sampleRate = rate;
    engine->vectorPath = path;
    unsigned seed = 1;
    auto restart = [&] (int v) { engine->voices[v].start (v / 4, 1.0f, longSettings ((v + v / 4) % 6), rate, nullptr, -1, seed++); };
    for (int v = 0; v < 32; ++v)
        restart (v);
    float left[block] = {}, right[block] = {};
    // Twenty seconds of music first, so that the recordings are made before the timing.
    for (int b = 0; b < 2000; ++b)
    {
        engine->render (left, right, block);
        for (int v = 0; v < 32; ++v)
            if (! engine->voices[v].active)
                restart (v);
    }
    for (auto _ : state)
    {
        engine->render (left, right, block);
        for (int v = 0; v < 32; ++v)
            if (! engine->voices[v].active)
                restart (v);
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }
    state.counters["ns_per_voice_sample"] = benchmark::Counter (32.0 * block * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["realtime_share"] = benchmark::Counter ((double) block / rate,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["goal_ns"] = 5.0;
}

// The noisy lanes full: two closed hats, two open hats, two snares and two claps sounding at once at
// 44.1 kHz, each restarted when it ends, their parts recorded first as in a beat. ns per output
// sample of the whole group, and per lane-sample; the argument picks plain x86-64 (0) or AVX2 (1).
void noisyGroup (benchmark::State& state)
{
    const auto path = (greel::lanes::VectorPath) state.range (0);
    if (! greel::lanes::available (path))
    {
        state.SkipWithError ("this processor has no AVX2");
        return;
    }
    constexpr double groupRate = 44100.0;
    constexpr int groupBlock = 512;
    auto engine = std::make_unique<greel::Engine>();
    engine->prepare (groupRate);
    engine->vectorPath = path;
    constexpr int tracks[8] = { 2, 2, 3, 3, 1, 1, 5, 5 };
    auto voice = [&] (int i) -> greel::Hit& { return engine->voices[4 * tracks[i] + i % 2]; };
    unsigned seed = 1;
    auto restart = [&] (int i)
    {
        greel::TrackSettings s;
        s.voice = i % 2;
        voice (i).start (tracks[i], 1.0f, s, groupRate, nullptr, -1, seed++);
    };
    auto play = [&]
    {
        float left[groupBlock] = {}, right[groupBlock] = {};
        engine->render (left, right, groupBlock);
        for (int i = 0; i < 8; ++i)
            if (! voice (i).active)
                restart (i);
        benchmark::DoNotOptimize (left);
    };
    for (int i = 0; i < 8; ++i)
        restart (i);
    for (int b = 0; b < 1000; ++b) // about 12 s, so that every part is recorded before the timing
        play();
    for (auto _ : state)
        play();
    state.counters["ns_per_sample"] = benchmark::Counter (groupBlock * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["ns_per_lane_sample"] = benchmark::Counter (8.0 * groupBlock * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The output limiter over a loud signal in 512-sample blocks at 44.1 kHz (66-sample window).
void limiter (benchmark::State& state)
{
    greel::Limiter limiter;
    limiter.prepare (44100.0);
    constexpr int size = 512, blocks = 16;
    std::vector<float> sourceLeft (size * blocks), sourceRight (size * blocks), left (size), right (size);
    for (size_t i = 0; i < sourceLeft.size(); ++i)
    {
        sourceLeft[i] = 1.5f * (float) std::sin (0.01 * (double) i);
        sourceRight[i] = 0.5f * sourceLeft[i];
    }
    int block = 0;
    for (auto _ : state)
    {
        std::copy_n (sourceLeft.begin() + block * size, size, left.begin());
        std::copy_n (sourceRight.begin() + block * size, size, right.begin());
        limiter.process (left.data(), right.data(), size);
        benchmark::DoNotOptimize (left.data());
        block = (block + 1) % blocks;
    }
    state.counters["ns_per_sample"] = benchmark::Counter (size * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

// Tracks: 0 kick, 1 snare, 2 hat, 3 open hat, 4 tom, 5 clap, 6 rim, 7 perc.
BENCHMARK (family)->DenseRange (0, 7)->ArgName ("track");
BENCHMARK (allModels);
BENCHMARK (sliceCopy);
BENCHMARK (sliceInterpolated);
BENCHMARK (allVoices)->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->ArgNames ({ "wide", "recordings" });
BENCHMARK (noisyGroup)->DenseRange (0, 1)->ArgName ("wide");
BENCHMARK (limiter);
