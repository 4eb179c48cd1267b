#pragma once

#include "standalone/CyclePorts.h"
#include "standalone/JackLibrary.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace greel
{
// The machine as one JACK client named after it: two audio outputs "left" and "right", a MIDI
// input "midi_in" and a MIDI output "midi_out". The device's name is the client whose inputs the
// audio outputs are connected to on opening (usually "system"); the graph may rewire them at will.
class JackDevice : public juce::AudioIODevice, public CyclePorts
{
public:
    static constexpr const char* clientName = "QV Greel";

    explicit JackDevice (const juce::String& connectTo);
    ~JackDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override;
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;

    // The machine reads no message longer than three bytes.
    void readMidi (juce::MidiBuffer& destination, int start, int count, int maxEvents) const noexcept override;
    void writeMidi (int frame, const uint8_t* bytes, int size) noexcept override;
    TransportMoment transport() const noexcept override { return cycleTransport; }
    void setOutputLatency (int frames) override;

private:
    const jack::Library* lib = jack::library();
    jack_client_t* client = nullptr;
    jack_port_t* outputs[2] = {};
    jack_port_t* midiIn = nullptr;
    jack_port_t* midiOut = nullptr;
    std::atomic<int> outputLatency { 0 };
    juce::String lastError;
    bool opened = false;
    bool active = false;
    std::atomic<bool> serverGone { false };

    // The audio thread only tries the lock: while start or stop swaps the callback it
    // plays silence for a cycle rather than wait.
    juce::SpinLock callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    void* cycleMidi = nullptr;
    void* cycleMidiOut = nullptr;
    int cycleFrames = 0;
    TransportMoment cycleTransport;

    static int processCallback (jack_nframes_t frames, void* self);
    static void shutdownCallback (void* self);
    static void latencyCallback (jack_latency_callback_mode_t mode, void* self);
    void process (int frames) noexcept;
    bool activate();
    void connectOutputs();
};

// The JACK entry of the audio settings: one device per client that takes audio in, found
// only while a server is running (never started on demand); the sound card's playback is
// the default.
class JackDeviceType : public juce::AudioIODeviceType
{
public:
    JackDeviceType();

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    juce::StringArray destinations;
    int defaultIndex = 0;
};
} // namespace greel
