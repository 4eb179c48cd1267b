#pragma once

#include "standalone/JackTransport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace greel
{
// What a device offers the player beside audio, inside its audio callback only: the cycle's
// MIDI in and out and the transport at the cycle's first frame. The JACK client has them; a
// sound card has none.
class CyclePorts
{
public:
    virtual ~CyclePorts() = default;

    // Adds this cycle's short messages from frame `start` for `count` frames to `destination`, at
    // positions relative to `start`, at most `maxEvents` of them.
    virtual void readMidi (juce::MidiBuffer& destination, int start, int count, int maxEvents) const noexcept = 0;
    // Sends a message at a frame of this cycle; calls come in frame order.
    virtual void writeMidi (int frame, const uint8_t* bytes, int size) noexcept = 0;
    virtual TransportMoment transport() const noexcept = 0;

    // Message thread: how many frames after a hit starts it is heard at the outputs, for the
    // graph to know.
    virtual void setOutputLatency (int frames) = 0;
};
} // namespace greel
