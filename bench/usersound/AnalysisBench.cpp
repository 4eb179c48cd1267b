#include "tests/usersound/DrumSynth.h"
#include "usersound/Kit.h"

#include <benchmark/benchmark.h>

#include <utility>

namespace
{
constexpr double rate = 44100.0;

// A stereo loop: the same drums on both sides, the right one a little quieter.
void analyseLoop (benchmark::State& state)
{
    const double seconds = (double) state.range (0);
    const auto left = greel::synth::drumLoop (rate, seconds);
    auto right = left;
    for (auto& v : right)
        v *= 0.8f;
    std::vector<float> mono (left.size());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (left[i] + right[i]);

    for (auto _ : state)
    {
        // Callers move their vectors in, so the copies are made outside the timing.
        state.PauseTiming();
        auto monoIn = mono, leftIn = left, rightIn = right;
        greel::Kit kit;
        state.ResumeTiming();

        kit.analyse (std::move (monoIn), rate, std::move (leftIn), std::move (rightIn));
        benchmark::DoNotOptimize (kit.assigned);
    }
    if (seconds == 30.0)
        state.counters["goal_ms"] = 300.0; // a 30-second loop must be analysed in under 300 ms
}
BENCHMARK (analyseLoop)->Arg (4)->Arg (30)->Unit (benchmark::kMillisecond);
} // namespace
