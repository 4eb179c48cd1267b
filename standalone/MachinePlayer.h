#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>

namespace greel
{
class JackDevice;

// Plays the machine through the device it is given: stereo out, MIDI from the JACK port at
// the frame it arrived and from enabled MIDI inputs at the start of the next block.
class MachinePlayer : public juce::AudioIODeviceCallback, public juce::MidiInputCallback
{
public:
    explicit MachinePlayer (juce::AudioProcessor& machineToPlay);

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceStopped() override;

    // The MIDI input thread: short messages are queued for the audio thread without a lock.
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    juce::AudioProcessor& machine;
    const JackDevice* jack = nullptr;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int blockSize = 0;
    static constexpr int maxJackEvents = 512;

    using ShortMessage = std::array<uint8_t, 3>;
    juce::AbstractFifo queue { 256 };
    std::array<ShortMessage, 256> queued {};
    std::array<int, 256> queuedSizes {};

    void takeQueuedMidi() noexcept;
};
} // namespace greel
