#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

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

void family (benchmark::State& state)
{
    voiceCost (state, (int) state.range (0), nullptr, 0.0f);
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
void allVoices (benchmark::State& state)
{
    greel::Engine engine;
    engine.sampleRate = rate;
    unsigned seed = 1;
    auto restart = [&] (int v) { engine.voices[v].start (v / 4, 1.0f, longSettings ((v + v / 4) % 6), rate, nullptr, -1, seed++); };
    for (int v = 0; v < 32; ++v)
        restart (v);
    float left[block] = {}, right[block] = {};
    for (auto _ : state)
    {
        engine.render (left, right, block);
        for (int v = 0; v < 32; ++v)
            if (! engine.voices[v].active)
                restart (v);
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }
    state.counters["ns_per_voice_sample"] = benchmark::Counter (32.0 * block * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["realtime_share"] = benchmark::Counter ((double) block / rate,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

// Tracks: 0 kick, 1 snare, 2 hat, 3 open hat, 4 tom, 5 clap, 6 rim, 7 perc.
BENCHMARK (family)->DenseRange (0, 7)->ArgName ("track");
BENCHMARK (sliceCopy);
BENCHMARK (sliceInterpolated);
BENCHMARK (allVoices);
