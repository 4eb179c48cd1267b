#pragma once

#include <cstdint>
#include <functional>

class GreelAudioProcessor;

namespace greel::cli
{
// How far a machine plays, in samples of the file: the beat itself, then what comes after it.
struct RenderPlan
{
    double rate = 44100.0;
    int block = 512;
    int64_t end = 0;
    enum class After
    {
        runsOn,   // the clock runs on past the end, as it always has: nothing after it is kept
        ringsFor, // the clock stops at the end; `tail` samples of what still rings are kept
        ringsOut  // the clock stops at the end; everything kept until the last voice has ended
    } after = After::runsOn;
    int64_t tail = 0;
};

// Takes `count` samples of the file, the first of them at `at`; false stops the render.
using RenderSink = std::function<bool (int64_t at, const float* left, const float* right, int count)>;

struct Rendered
{
    bool stopped = false; // the sink refused a block
    int hits = 0;         // hits that start before the end: the ones the file holds
};

// Plays `machine` from its first step on its own clock (its parameters as they are) and hands
// every sample of the file to `sink`, block by block; memory does not grow with the length.
// The limiter's look-ahead delays the machine's output: the file starts on the first step.
Rendered renderMachine (GreelAudioProcessor& machine, const RenderPlan& plan, const RenderSink& sink);
} // namespace greel::cli
