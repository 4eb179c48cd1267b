#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

// One take of the LV2 in jalv, headless, on a private JACK server (dummy driver, 48 kHz) whose
// transport the tests' own client (tests/host/jack) masters by a script and records from jalv's
// outputs: what it heard, and the transport's frame in each of its cycles.
struct JackTake
{
    struct Cycle
    {
        int64_t sample; // the recording's, at the cycle's start
        int frames;
        bool rolling;
        int64_t frame;  // the transport's
    };

    std::vector<float> left;
    std::vector<Cycle> cycles;
    std::vector<int64_t> xruns; // the recording's sample at each xrun the server reported
    int deaths = 0;             // takes a host died in, run afresh
    juce::String output;        // what went wrong, when the take failed

    // The transport's frame at a sample of the recording, if it was rolling then.
    std::optional<int64_t> frameAt (int64_t sample) const;
};

// Plays the script (see tests/host/jack/jack-timeline.cpp) with the machine's state `state` (its
// own bytes) loaded at jalv's start, at the given period.
JackTake playInJalv (const juce::String& script, const juce::MemoryBlock& state, int period);
