// How the standalone program plays the machine through a device: what a device hands it is
// played exactly as a host calling the machine block by block would play it.
#include "FakeDevices.h"

#include "processor/PluginProcessor.h"
#include "standalone/MachinePlayer.h"

#include <gtest/gtest.h>

namespace greel::test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int prepared = 256;

struct Machine
{
    GreelAudioProcessor processor;

    explicit Machine (bool running)
    {
        processor.apvts.getParameter ("run")->setValueNotifyingHost (running ? 1.0f : 0.0f);
    }
};

// The machine called directly in blocks of the given sizes, first block with the given MIDI.
juce::AudioBuffer<float> direct (Machine& machine, const std::vector<int>& blocks, const juce::MidiBuffer& firstMidi)
{
    machine.processor.prepareToPlay (rate, prepared);
    int total = 0;
    for (int b : blocks)
        total += b;
    juce::AudioBuffer<float> out (2, total);
    int at = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        juce::AudioBuffer<float> piece (2, blocks[i]);
        juce::MidiBuffer midi (i == 0 ? firstMidi : juce::MidiBuffer());
        machine.processor.processBlock (piece, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, at, piece, c, 0, blocks[i]);
        at += blocks[i];
    }
    return out;
}

// The machine played by the player through three output channels, in callbacks of `length`.
juce::AudioBuffer<float> played (MachinePlayer& player, int callbacks, int length)
{
    FakeDevice device (rate, prepared);
    player.audioDeviceAboutToStart (&device);
    juce::AudioBuffer<float> out (3, callbacks * length);
    for (int i = 0; i < callbacks; ++i)
    {
        float* channels[3] = { out.getWritePointer (0, i * length), out.getWritePointer (1, i * length), out.getWritePointer (2, i * length) };
        player.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 3, length, {});
    }
    player.audioDeviceStopped();
    return out;
}

void expectSame (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual)
{
    ASSERT_EQ (expected.getNumSamples(), actual.getNumSamples());
    EXPECT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (juce::jmin (c, 1), i)) << "channel " << c << " frame " << i;
}

TEST (MachinePlayer, PlaysALongerCallbackInPiecesOfThePreparedSize)
{
    Machine heard (true), reference (true);
    MachinePlayer player (heard.processor);
    // Three callbacks of 1000 frames at a prepared 256: pieces of 256, 256, 256 and 232.
    const auto out = played (player, 3, 1000);
    expectSame (direct (reference, { 256, 256, 256, 232, 256, 256, 256, 232, 256, 256, 256, 232 }, {}), out);
}

TEST (MachinePlayer, MidiFromAnInputPlaysAtTheStartOfTheNextCallback)
{
    Machine heard (false), reference (false);
    MachinePlayer player (heard.processor);
    const auto note = juce::MidiMessage::noteOn (1, 42, (juce::uint8) 100);
    player.handleIncomingMidiMessage (nullptr, note);
    // Longer messages are no business of the machine's and are left out.
    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    player.handleIncomingMidiMessage (nullptr, juce::MidiMessage (sysex, (int) sizeof (sysex)));
    const auto out = played (player, 8, prepared);

    juce::MidiBuffer first;
    first.addEvent (note, 0);
    expectSame (direct (reference, std::vector<int> (8, prepared), first), out);
}
} // namespace
} // namespace greel::test
