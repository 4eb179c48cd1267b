// The beat as MIDI notes: what the player sends through a device with ports, worked out by hand
// from the pattern, the tempo and the machine's latency; and the queue the notes wait in.
#include "FakeDevices.h"
#include "MachineSetup.h"

#include "standalone/MachinePlayer.h"
#include "standalone/NoteQueue.h"

#include <gtest/gtest.h>

namespace greel::test
{
namespace
{
using Sent = FakePortsDevice::Sent;

TEST (MidiOut, ThePatternsHitsLeaveAsNotesAtTheFramesTheyAreHeard)
{
    GreelAudioProcessor machine;
    clearPattern (machine);
    machine.pattern.setCell (0, 0, 100); // kick
    machine.pattern.setCell (2, 3, 64);  // hat on a swung step
    machine.pattern.setCell (1, 4, 127); // snare, ratchet x2
    machine.pattern.setEffect (1, 4, 1);
    machine.pattern.setCell (5, 2, 90); // clap, muted
    set (machine, "mute5", 1.0f);
    set (machine, "grow", 0.0f);
    set (machine, "swing", 0.5f);
    set (machine, "tempo", 120.0f);
    set (machine, "sync", 0.0f);
    set (machine, "run", 1.0f);

    FakePortsDevice device (48000.0, 256);
    device.sent.reserve (64);
    MachinePlayer player (machine);
    player.audioDeviceAboutToStart (&device);
    // A note played in is heard but not sent on: a loop from midi_out back to midi_in must not run away.
    player.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 42, (juce::uint8) 100));

    int firstSound = -1;
    std::vector<float> left (256), right (256);
    float* outputs[2] = { left.data(), right.data() };
    for (int cycle = 0; cycle < 121; ++cycle)
    {
        device.cycleStart = cycle * 256;
        player.audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, 256, {});
        for (int i = 0; i < 256 && firstSound < 0; ++i)
            if (left[(size_t) i] != 0.0f || right[(size_t) i] != 0.0f)
                firstSound = cycle * 256 + i;
    }
    player.audioDeviceStopped();

    // 120 bpm at 48 kHz: a step of 1/16 is 6000 frames; swing 0.5 delays odd steps by
    // 0.5 x 0.4 steps, 1200 frames. The limiter's look-ahead (0.0015 s, 72 frames) delays what is
    // heard, and the notes with it. A note lasts half a step (3000 frames); the ratchet's second
    // hit (0.78 x 127 = 99) ends the first note where it begins.
    const int heard = 72;
    EXPECT_EQ (device.latency, heard);
    EXPECT_EQ (firstSound, heard);
    const std::vector<Sent> expected {
        { heard, { 0x90, 36, 100 } },
        { heard + 3000, { 0x80, 36, 0 } },
        { heard + 3 * 6000 + 1200, { 0x90, 38, 64 } },
        { heard + 3 * 6000 + 1200 + 3000, { 0x80, 38, 0 } },
        { heard + 4 * 6000, { 0x90, 37, 127 } },
        { heard + 4 * 6000 + 3000, { 0x80, 37, 0 } },
        { heard + 4 * 6000 + 3000, { 0x90, 37, 99 } },
        { heard + 4 * 6000 + 6000, { 0x80, 37, 0 } },
    };
    EXPECT_EQ (device.sent, expected);
}

TEST (MidiOut, AFullQueueDropsWholeNotesAndKeepsFrameOrder)
{
    NoteQueue queue;
    // Each note takes two places; the last does not fit and leaves no note-on behind.
    for (int i = 0; i <= NoteQueue::capacity / 2; ++i)
        queue.add (10 * i, 36 + i % 8, 100, 25);
    EXPECT_EQ (queue.size(), NoteQueue::capacity);

    int64_t last = -1;
    int ons = 0, offs = 0;
    queue.take (1 << 30, [&] (const NoteQueue::Event& event)
    {
        EXPECT_GE (event.frame, last);
        last = event.frame;
        (event.bytes[0] == 0x90 ? ons : offs) += 1;
    });
    EXPECT_EQ (ons, NoteQueue::capacity / 2);
    EXPECT_EQ (offs, NoteQueue::capacity / 2);
    EXPECT_EQ (queue.size(), 0);
}
} // namespace
} // namespace greel::test
