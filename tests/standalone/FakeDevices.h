#pragma once

// Devices the player can be handed in-process: one that only tells its rate and block size, and
// one that also has ports (MIDI in and out, a transport) as the JACK client has.
#include "standalone/CyclePorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <vector>

namespace greel::test
{
struct FakeDevice : juce::AudioIODevice
{
    double rate;
    int block;

    FakeDevice (double sampleRate, int blockSize) : juce::AudioIODevice ("fake", "fake"), rate (sampleRate), block (blockSize) {}
    juce::StringArray getOutputChannelNames() override { return { "1", "2", "3" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 7; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

// Records what the player sends (into room reserved beforehand, so recording never allocates), at
// frames counted from the device's start; the test moves the transport and the cycle start
// between callbacks.
struct FakePortsDevice : FakeDevice, CyclePorts
{
    struct Sent
    {
        int64_t frame;
        std::array<uint8_t, 3> bytes;
        bool operator== (const Sent& other) const { return frame == other.frame && bytes == other.bytes; }
    };

    TransportMoment moment;
    int64_t cycleStart = 0;
    std::vector<Sent> sent;
    int latency = -1;

    using FakeDevice::FakeDevice;

    void readMidi (juce::MidiBuffer&, int, int, int) const noexcept override {}
    void writeMidi (int frame, const uint8_t* bytes, int size) noexcept override
    {
        if (size == 3 && sent.size() < sent.capacity())
            sent.push_back ({ cycleStart + frame, { bytes[0], bytes[1], bytes[2] } });
    }
    TransportMoment transport() const noexcept override { return moment; }
    void setOutputLatency (int frames) override { latency = frames; }
};
} // namespace greel::test
