// Block processing cost. Each benchmark reports "core%": the share of one core the machine takes
// in real time (time per block divided by the block's duration), next to its goal where it has one.
#include "pattern/StepHit.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
struct Machine
{
    juce::ScopedJuceInitialiser_GUI juce;
    GreelAudioProcessor processor;
    double rate;
    int block;

    Machine (double sampleRate, int blockSize) : rate (sampleRate), block (blockSize)
    {
        set ("sync", 0.0f);
        set ("run", 1.0f);
        set ("tempo", 120.0f);
        processor.prepareToPlay (rate, block);
    }

    void set (const char* id, float plain)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
};

// The lanes' instruction set from the benchmark's argument (0 plain x86-64, 1 AVX2); false, with the
// benchmark skipped, where this processor lacks it.
bool useVectorPath (benchmark::State& state, Machine& m)
{
    const auto path = (greel::lanes::VectorPath) state.range (0);
    if (! greel::lanes::available (path))
    {
        state.SkipWithError ("this processor has no AVX2");
        return false;
    }
    m.processor.engine.vectorPath = path;
    return true;
}

// Reported as seconds of work per (block duration / 100): the per-cent of one core in real time.
benchmark::Counter shareOfCore (double blockSeconds)
{
    return benchmark::Counter (blockSeconds / 100.0,
                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs blocks; `between`, when set, runs every `every` blocks outside the timing (message-thread work).
template <typename Between>
void runBlocks (benchmark::State& state, Machine& m, int every, Between between)
{
    juce::AudioBuffer<float> buffer (2, m.block);
    juce::MidiBuffer midi;
    for (int i = 0; i < 2000; ++i) // settle into the beat first
        m.processor.processBlock (buffer, midi);
    long n = 0;
    for (auto _ : state)
    {
        if (every > 0 && ++n % every == 0)
        {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
        m.processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    state.counters["core%"] = shareOfCore (m.block / m.rate);
}

void runBlocks (benchmark::State& state, Machine& m)
{
    runBlocks (state, m, 0, [] {});
}

void DefaultBeat48k64 (benchmark::State& state)
{
    Machine m (48000.0, 64);
    runBlocks (state, m);
}
BENCHMARK (DefaultBeat48k64);

// Every cell planted with ratchets and rolls at 1/32, greels 1, all 32 voices and a preview sounding.
void WorstCase48k64 (benchmark::State& state)
{
    Machine m (48000.0, 64);
    if (! useVectorPath (state, m))
        return;
    for (int i = 0; i < 128; ++i)
    {
        m.processor.pattern.cells[i].store (100);
        m.processor.pattern.effects[i].store (i % 2 == 0 ? 3 : 4);
    }
    m.set ("rate", 2.0f);
    m.set ("grow", 1.0f);
    for (int t = 0; t < 8; ++t)
        m.set (GreelAudioProcessor::tid ("decay", t).toRawUTF8(), 1.0f);
    auto kit = std::make_shared<greel::Kit>();
    kit->mono.assign (240000, 0.1f);
    kit->rate = 44100.0;
    greel::Slice slice;
    slice.length = 240000;
    kit->slices.push_back (slice);
    m.processor.previewKitHandOver (kit);
    // A new preview every second keeps the preview voice sounding throughout.
    runBlocks (state, m, 750, [&] { m.processor.previewKitHandOver (kit); });
    state.counters["goal_core%"] = 1.0;
    int busy = 0;
    for (const auto& v : m.processor.engine.voices)
        busy += v.active ? 1 : 0;
    state.counters["voices"] = busy;
    state.counters["preview"] = m.processor.previewHit.active ? 1 : 0;
}
BENCHMARK (WorstCase48k64)->DenseRange (0, 1)->ArgName ("wide");

// A typical beat: kick on the beats, snare and clap on 2 and 4, sixteenth hats, open hats, toms,
// rim and perc on a few steps; 120 bpm, greels 0.35, 44.1 kHz, 512-sample blocks.
void TypicalBeat44k512 (benchmark::State& state)
{
    Machine m (44100.0, 512);
    if (! useVectorPath (state, m))
        return;
    auto& p = m.processor.pattern;
    for (int i = 0; i < 128; ++i)
        p.cells[i].store (0);
    for (int s = 0; s < 16; ++s)
    {
        if (s % 4 == 0) p.setCell (0, s, 112);
        if (s == 4 || s == 12) { p.setCell (1, s, 100); p.setCell (5, s, 90); }
        p.setCell (2, s, s % 2 == 0 ? 80 : 60);
        if (s == 6 || s == 14) p.setCell (3, s, 70);
        if (s == 13 || s == 15) p.setCell (4, s, 85);
        if (s == 3 || s == 11) p.setCell (6, s, 75);
        if (s == 7 || s == 10) p.setCell (7, s, 70);
    }
    m.set ("grow", 0.35f);
    runBlocks (state, m);
    state.counters["goal_core%"] = 0.15;
    // How many voices sound on average, counted over further blocks outside the timing.
    juce::AudioBuffer<float> buffer (2, m.block);
    juce::MidiBuffer midi;
    long busy = 0;
    for (int i = 0; i < 2000; ++i)
    {
        m.processor.processBlock (buffer, midi);
        for (const auto& v : m.processor.engine.voices)
            busy += v.active ? 1 : 0;
    }
    state.counters["voices"] = (double) busy / 2000.0;
}
BENCHMARK (TypicalBeat44k512)->DenseRange (0, 1)->ArgName ("wide");

// The step decision for all eight tracks at one step, as the audio path asks it, at greels 1.
void StepHitAllTracks (benchmark::State& state)
{
    Machine m (48000.0, 64);
    m.processor.plantClassic();
    long step = 0;
    for (auto _ : state)
    {
        for (int t = 0; t < 8; ++t)
            benchmark::DoNotOptimize (greel::stepHit (m.processor.pattern, t, step, 16, 1.0f));
        ++step;
    }
    // Share of a 64-sample block's time budget at 48 kHz spent per step.
    state.counters["block%"] = shareOfCore (64.0 / 48000.0);
    state.counters["goal_block%"] = 1.0;
}
BENCHMARK (StepHitAllTracks);
} // namespace

BENCHMARK_MAIN();
