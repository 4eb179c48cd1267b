#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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

// Quarter notes at the input of a block whose host position is ppq; a host that hands out the
// output position is ahead of the input by the plug-in's reported latency.
double inputQuarterNotes (double ppq, PositionOf kind, int latencySamples, double samplesPerBeat) noexcept;

// Reads a host's play head for one plug-in instance and fills in what a format's wrapper leaves
// out (audio thread only, no allocation).
class HostPosition
{
public:
    juce::Optional<juce::AudioPlayHead::PositionInfo> read (juce::AudioPlayHead* head, bool lv2,
                                                            double sampleRate) noexcept;
    // After each block: how far the host moved since the block's position.
    void advance (int numSamples) noexcept;
    void reset() noexcept;

private:
    juce::Optional<juce::AudioPlayHead::PositionInfo> last;
    double sampleRate = 44100.0;
};
} // namespace greel
