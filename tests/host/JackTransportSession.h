#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

// One take of the LV2 in a Linux host on a private JACK server (dummy driver, 48 kHz) whose
// transport the tests' own client (tests/host/jack) masters by a script and records from the
// host's outputs: what it heard, and the transport's frame in each of its cycles.
struct JackTake
{
    struct Cycle
    {
        int64_t sample; // the recording's, at the cycle's start
        int frames;
        bool rolling;
        int64_t frame;  // the transport's
    };

    std::vector<float> left, right;
    std::vector<Cycle> cycles;
    std::vector<int64_t> xruns; // the recording's sample at each xrun the server reported
    int deaths = 0;             // takes a host died in, run afresh
    juce::String output;        // what went wrong, when the take failed

    // The transport's frame at a sample of the recording, if it was rolling then.
    std::optional<int64_t> frameAt (int64_t sample) const;

    // Where the server skipped (the recording's sample, and the frames it skipped): each xrun it
    // reported, a while after it happened now and then, and each cycle whose frame jumped ahead
    // by less than half a second. Where the transport jumped otherwise: a locate.
    struct Skip
    {
        int64_t sample, frames;
    };
    std::vector<Skip> skips() const;
    std::vector<int64_t> locates() const;

    // How late a kick heard at `sample` may be for the skips since `since`: none where there was
    // none, else four periods and the frames skipped. Measured on a machine loaded by eight
    // builds (70 to 730 xruns a take): around xruns, what the hosts play moves against the
    // transport's frame by up to three periods (jalv) or one (Qtractor, whose own beat then moves
    // by as much), and stays there until the host's next message.
    std::optional<int64_t> skipSlack (int64_t since, int64_t sample, int period) const;
};

// Plays the script (see tests/host/jack/jack-timeline.cpp) in jalv, headless, with the machine's
// state `state` (its own bytes) loaded at jalv's start, at the given period.
JackTake playInJalv (const juce::String& script, const juce::MemoryBlock& state, int period);

// The same in Qtractor, following JACK's transport, in a session the test writes at one tempo and
// meter: the machine (with `state`) on a MIDI track, and an audio track playing `clicks` (a WAV
// file of clickSamples samples at 48 kHz) from the timeline's start.
JackTake playInQtractor (const juce::String& script, const juce::MemoryBlock& state, const juce::File& clicks, int64_t clickSamples,
                         double bpm, int beatsPerBar, int period);
