#pragma once

#include <jack/transport.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace greel
{
// JACK's transport at the first frame of a cycle, in the terms a host position uses.
struct TransportMoment
{
    bool rolling = false;
    int64_t frame = 0;
    // Given only by a timebase master: the beat position (quarter notes) at the frame and the
    // tempo in quarter notes per minute.
    bool hasBeats = false;
    double quarterNotes = 0.0;
    double bpm = 0.0;
};

TransportMoment transportMoment (const jack_position_t& position, jack_transport_state_t state) noexcept;

// The machine's play head while it plays through JACK: the transport at a frame of the cycle.
// Without a timebase master the beat position is the frame at the machine's own tempo, so the
// same frame always means the same step.
class TransportHead : public juce::AudioPlayHead
{
public:
    void place (const TransportMoment& moment, int offset, double sampleRate, double machineTempo) noexcept;
    juce::Optional<PositionInfo> getPosition() const override { return info; }

private:
    PositionInfo info;
};
} // namespace greel
