#pragma once

#include "standalone/JackTransport.h"
#include "standalone/NoteQueue.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>

class GreelAudioProcessor;

namespace greel
{
class CyclePorts;

// Plays the machine through the device it is given: stereo out, MIDI from the device's port at
// the frame it arrived and from enabled MIDI inputs at the start of the next block. A device
// with ports also gives the machine its transport, and hears the pattern's hits back as MIDI
// notes at the frames where they sound.
class MachinePlayer : public juce::AudioIODeviceCallback, public juce::MidiInputCallback
{
public:
    explicit MachinePlayer (GreelAudioProcessor& machineToPlay);

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceStopped() override;

    // The MIDI input thread: short messages are queued for the audio thread without a lock.
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    GreelAudioProcessor& machine;
    CyclePorts* ports = nullptr;
    TransportHead head;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int blockSize = 0;
    double sampleRate = 48000.0;
    static constexpr int maxPortEvents = 512;

    // Frames played since the device started: the clock the notes going out wait on.
    int64_t framesPlayed = 0;
    NoteQueue notes;

    using ShortMessage = std::array<uint8_t, 3>;
    juce::AbstractFifo queue { 256 };
    std::array<ShortMessage, 256> queued {};
    std::array<int, 256> queuedSizes {};

    void takeQueuedMidi() noexcept;
    void queueBlockHits (int64_t blockFrame) noexcept;
};
} // namespace greel
