#pragma once

#include "processor/Lv2TimeReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace greel
{
// Which moment of the block a host's play head describes.
enum class PositionOf
{
    input,  // the block the plug-in is handed now (what most hosts give)
    output  // the block the plug-in's output will be heard at, its reported latency later
};

// Looks the running host up in the table of hosts measured to hand out the output position.
PositionOf positionHandedOutByHost();

// Quarter notes by which the input of a block is ahead of the position the host hands out: the
// plug-in's reported latency for a host that hands out the output position, else none.
double inputLead (PositionOf kind, int latencySamples, double samplesPerBeat) noexcept;

// What the machine knows of the host when it reads a block's position.
struct HostContext
{
    bool lv2 = false;        // the position comes from the LV2 entry, not from JUCE's play head
    double sampleRate = 44100.0;
    PositionOf kind = PositionOf::input;
    int latencySamples = 0;
};

// One host position per block, from the host's play head or, in the LV2 build, from the
// time:Position messages the LV2 entry reads before JUCE's wrapper (audio thread only, no
// allocation). An LV2 host sends a message when its transport changes (Ardour: every block while
// it rolls), each with what it knows; the machine keeps what it can trust of each and carries
// the position forward between them.
class HostPosition
{
public:
    // The LV2 entry hands over the block's last time:Position, if one came, before the block.
    void receive (const std::optional<TimePosition>& message, int numSamples) noexcept;
    juce::Optional<juce::AudioPlayHead::PositionInfo> read (juce::AudioPlayHead* head, const HostContext& host) noexcept;
    // After each block: how far the host moved since the block's position.
    void advance (int numSamples) noexcept;
    void reset() noexcept;

private:
    void take (const TimePosition& message, const HostContext& host) noexcept;

    std::optional<TimePosition> message;
    int messageBlock = 0; // the length of the block the message came with
    bool playing = false;
    std::optional<double> ppq, bpm;
    double beatsPerBar = 4.0, beatUnit = 4.0;
    double sampleRate = 44100.0;
};
} // namespace greel
