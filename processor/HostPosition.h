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

// How an LV2 host fills time:Position, as measured host by host (docs/hosts.md).
enum class Lv2Dialect
{
    // Ardour: a message every block while rolling, exact to its 1/1920-beat rounding, the tempo
    // in quarter notes. Each message is taken as it is.
    everyBlock,
    // jalv and other JACK-transport hosts: a message only when the frame jumps or the speed or
    // tempo changes; bar and beat from a timebase master, rounded down to 1/1920 beat and, in the
    // cycle after an xrun, those of the frame before the skip; the tempo in the meter's beats.
    transport,
    // Any other host: messages as it sees fit, each key meaning what LV2's time vocabulary says,
    // exact; between them the position runs on as for a JACK-transport host.
    vocabulary,
    // Qtractor: a message on each new beat; time:beat is the beat in the bar counted from 1,
    // time:barBeat the bar's first beat counted from the timeline's start, neither with the
    // fraction of the beat: only the frame says where in the beat the block starts.
    qtractor
};

// Looks the running host up in the table of measured hosts.
PositionOf positionHandedOutByHost();
Lv2Dialect lv2DialectOfHost();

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
    Lv2Dialect dialect = Lv2Dialect::vocabulary;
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
    // Quarter notes where a message puts the block's start: at least lo, below hi (equal for an
    // exact host), or nothing it can be trusted for.
    struct Told
    {
        double lo = 0.0, hi = 0.0;
        bool onABeat = false; // lo is a whole beat, where a host puts a locate or a tempo change
    };

    void take (const TimePosition& message, const HostContext& host) noexcept;
    std::optional<Told> told (const TimePosition& message, Lv2Dialect dialect) const noexcept;
    std::optional<double> place (const std::optional<Told>& told, std::optional<int64_t> blockFrame,
                                 double quartersPerSampleBefore, double quartersPerSample) const noexcept;

    std::optional<TimePosition> message;
    int messageBlock = 0; // the length of the block the message came with
    bool playing = false;
    std::optional<double> ppq, bpm; // bpm in quarter notes, whatever the host counts in
    std::optional<int64_t> frame;   // the host's frame at the block's start, as far as it is known
    double beatsPerBar = 4.0, beatUnit = 4.0;
    double sampleRate = 44100.0;
};
} // namespace greel
