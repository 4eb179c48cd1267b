// Loading the machine as a host opens a project: create the plug-in, restore a state that carries a
// sound on every track, prepare it. Reported in milliseconds against the goal of 100.
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace
{
// A state with a stereo sound of the given length on each of the eight tracks.
juce::MemoryBlock stateWithTrackSounds (double seconds)
{
    GreelAudioProcessor source;
    const double rate = 44100.0;
    const auto length = (size_t) (seconds * rate);
    for (int t = 0; t < 8; ++t)
    {
        std::vector<float> left (length), right (length), mono (length);
        for (size_t i = 0; i < length; ++i)
        {
            const double decay = std::exp (-(double) i / (0.3 * rate));
            left[i] = (float) (0.8 * decay * std::sin (0.01 * (double) (t + 1) * (double) i));
            right[i] = 0.7f * left[i];
            mono[i] = 0.5f * (left[i] + right[i]);
        }
        source.installTrackSample (t, std::move (mono), rate, "sound " + juce::String (t), std::move (left), std::move (right));
    }
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

void LoadWithEightTrackSounds (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto block = stateWithTrackSounds ((double) state.range (0));
    using Clock = std::chrono::steady_clock;
    double create = 0.0, restore = 0.0, prepare = 0.0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        auto processor = std::make_unique<GreelAudioProcessor>();
        const auto t1 = Clock::now();
        processor->setStateInformation (block.getData(), (int) block.getSize());
        const auto t2 = Clock::now();
        processor->prepareToPlay (48000.0, 512);
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize (processor.get());
        create += std::chrono::duration<double, std::milli> (t1 - t0).count();
        restore += std::chrono::duration<double, std::milli> (t2 - t1).count();
        prepare += std::chrono::duration<double, std::milli> (t3 - t2).count();
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
    const auto n = (double) state.iterations();
    state.counters["create_ms"] = create / n;
    state.counters["restore_ms"] = restore / n;
    state.counters["prepare_ms"] = prepare / n;
    state.counters["state_kB"] = (double) block.getSize() / 1024.0;
    state.counters["goal_ms"] = 100.0;
}
// Seconds of sound per track; four is the longest a track keeps.
BENCHMARK (LoadWithEightTrackSounds)->Arg (1)->Arg (4)->ArgName ("seconds")->Unit (benchmark::kMillisecond);
} // namespace
