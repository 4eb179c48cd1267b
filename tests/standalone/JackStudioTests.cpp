// The standalone program among other JACK programs: it follows the transport a test client
// rolls, stops and relocates (with and without a timebase master), and sends what it plays on
// midi_out at the frames where it is heard on its audio ports.
#include "MachineSetup.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace greel::test
{
namespace
{
// The limiter's look-ahead at 48 kHz: 0.0015 s.
constexpr int latency = 72;

// A kick on every beat at 120 bpm, nothing grown; following the host (the default) with run off.
void kicksOnTheBeat (GreelAudioProcessor& machine)
{
    clearPattern (machine);
    for (int s : { 0, 4, 8, 12 })
        machine.pattern.setCell (0, s, 100);
    set (machine, "grow", 0.0f);
    set (machine, "tempo", 120.0f);
}

std::vector<JackProbe::Heard> noteOns (const std::vector<JackProbe::Heard>& heard, int note)
{
    std::vector<JackProbe::Heard> ons;
    for (const auto& h : heard)
        if (h.bytes[0] == 0x90 && (note < 0 || h.bytes[1] == note))
            ons.push_back (h);
    return ons;
}

std::vector<int> framesOf (const std::vector<JackProbe::Heard>& heard)
{
    std::vector<int> frames;
    for (const auto& h : heard)
        frames.push_back (h.frame);
    return frames;
}

// Where the kicks must be heard: every time the rolling transport passed one of the transport
// frames, the machine's latency later, as far as the probe recorded.
std::vector<int> expectedAt (const JackProbe& probe, const std::vector<int64_t>& transportFrames)
{
    std::vector<int> frames;
    for (auto frame : transportFrames)
        for (int at : recordedFramesOf (probe.cycles(), frame))
            if (at + latency < probe.recorded())
                frames.push_back (at + latency);
    std::sort (frames.begin(), frames.end());
    return frames;
}

void waitForFrames (const JackProbe& probe, int frames)
{
    ASSERT_TRUE (within (20000, [&] { return probe.done() || probe.recorded() >= frames; }));
}

class JackStudio : public StandaloneTest
{
protected:
    void startOn (GreelAudioProcessor& machine)
    {
        startJack();
        startProgram ({ writeMachine ("machine.greel", machine).getFullPathName().toStdString() });
    }

    void connectProbe (JackProbe& probe)
    {
        ASSERT_TRUE (probe.ok());
        ASSERT_NO_FATAL_FAILURE (expectPorts (probe));
        ASSERT_NO_FATAL_FAILURE (connect (probe, false));
        // The graph knows how late the outputs are, so a recorder can line them up.
        for (const char* port : { "QV Greel:left", "QV Greel:right", "QV Greel:midi_out" })
            EXPECT_EQ (probe.captureLatency (port), latency) << port;
    }

    // Rolls the transport from frame 0 a moment after connecting, until the probe is full.
    void rollWhileRecording (JackProbe& probe)
    {
        ASSERT_NO_FATAL_FAILURE (connectProbe (probe));
        waitForFrames (probe, rate / 4);
        probe.startTransport();
        ASSERT_TRUE (within (20000, [&] { return probe.done(); }));
        probe.stopTransport();
    }
};

TEST_F (JackStudio, FollowsJacksTransportAtTheMachinesTempoWithoutAMaster)
{
    GreelAudioProcessor machine;
    kicksOnTheBeat (machine);
    startOn (machine);
    JackProbe probe (21 * rate / 10, {});
    connectProbe (probe);

    // Silent while the transport stands; then rolling from frame 0, stopped a while, relocated
    // to 1.5 beats (36000 frames at 120 bpm) and rolling again.
    waitForFrames (probe, rate / 4);
    probe.startTransport();
    waitForFrames (probe, 9 * rate / 10);
    probe.stopTransport();
    waitForFrames (probe, 11 * rate / 10);
    probe.locateTransport (36000);
    probe.startTransport();
    ASSERT_TRUE (within (20000, [&] { return probe.done(); }));
    probe.stopTransport();

    // The frame times the machine's tempo: a beat every 24000 frames from frame 0. After the
    // relocation the next beat is the one at 48000.
    std::vector<int64_t> beats;
    for (int64_t frame = 0; frame < 10 * rate; frame += 24000)
        beats.push_back (frame);
    const auto expected = expectedAt (probe, beats);
    const auto heard = framesOf (noteOns (probe.midiHeard(), 36));
    EXPECT_EQ (heard, expected);
    ASSERT_GE (expected.size(), 4u);
    EXPECT_FALSE (recordedFramesOf (probe.cycles(), 48000).empty()) << "the transport rolled on after the relocation";
    EXPECT_EQ (noteOns (probe.midiHeard(), -1).size(), heard.size());
    quitsCleanly();
}

TEST_F (JackStudio, FollowsTheBarsAndBeatsOfAJackTimebaseMaster)
{
    GreelAudioProcessor machine;
    kicksOnTheBeat (machine);
    startOn (machine);
    // The master counts 150 bpm from beat 2.5 at frame 0: its beats fall at frames
    // (q - 2.5) x 19200, so the first whole beat, 3, is at frame 9600.
    JackProbe probe (2 * rate, {});
    ASSERT_TRUE (probe.ok() && probe.becomeTimebaseMaster (150.0, 2.5));
    rollWhileRecording (probe);

    std::vector<int64_t> beats;
    for (int64_t frame = 9600; frame < 10 * rate; frame += 19200)
        beats.push_back (frame);
    const auto expected = expectedAt (probe, beats);
    const auto heard = framesOf (noteOns (probe.midiHeard(), 36));
    ASSERT_GE (expected.size(), 4u);
    ASSERT_EQ (heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i)
        EXPECT_NEAR (heard[i], expected[i], 1) << "beat " << i;
    quitsCleanly();
}

// Frames where sound starts after at least 300 silent frames.
std::vector<int> soundStarts (const std::vector<float>& loudness)
{
    std::vector<int> starts;
    int silent = 0;
    for (int i = 0; i < (int) loudness.size(); ++i)
    {
        if (loudness[(size_t) i] != 0.0f && silent >= 300)
            starts.push_back (i);
        silent = loudness[(size_t) i] == 0.0f ? silent + 1 : 0;
    }
    return starts;
}

TEST_F (JackStudio, SendsWhatItPlaysOnMidiOutWhereItIsHeard)
{
    // Short hats, each over before the next begins, so every hit starts out of silence: planted
    // ones (one swung, one a ratchet) and greels; and a muted clap.
    GreelAudioProcessor machine;
    clearPattern (machine);
    const std::pair<int, int> hats[] = { { 0, 100 }, { 3, 64 }, { 4, 127 }, { 8, 100 }, { 12, 110 } };
    for (auto [step, velocity] : hats)
        machine.pattern.setCell (2, step, velocity);
    machine.pattern.setEffect (2, 4, 1);
    machine.pattern.setCell (5, 2, 90);
    machine.pattern.setCell (5, 10, 90);
    set (machine, "mute5", 1.0f);
    set (machine, "voice2", 5.0f);
    set (machine, "decay2", 0.0f);
    set (machine, "grow", 0.6f);
    set (machine, "swing", 0.5f);
    set (machine, "tempo", 200.0f);
    startOn (machine);
    JackProbe probe (7 * rate / 4, {});
    rollWhileRecording (probe);

    const auto heard = noteOns (probe.midiHeard(), -1);
    const auto starts = soundStarts (probe.loudness());
    ASSERT_EQ (heard.size(), starts.size());
    for (size_t i = 0; i < heard.size(); ++i)
    {
        EXPECT_NEAR (heard[i].frame, starts[i], 1) << "hit " << i;
        EXPECT_EQ (heard[i].bytes[1], 38) << "hit " << i << ": only the hat sounds";
    }

    // Notes and velocities are the machine's hits: bar 1 as its own MIDI file holds it, worked
    // out apart from the audio thread (greels, swing, the ratchet and the softened double hits
    // included). At 200 bpm a step is 3600 frames, and at 960 ticks a quarter a tick is 15.
    const auto file = machine.makeMidiFile (1);
    const auto barStart = expectedAt (probe, { 0 }), barEnd = expectedAt (probe, { 16 * 3600 });
    ASSERT_EQ (barStart.size(), 1u);
    ASSERT_EQ (barEnd.size(), 1u);
    size_t inFile = 0;
    for (const auto* event : *file.getTrack (0))
    {
        if (! event->message.isNoteOn())
            continue;
        ++inFile;
        const auto at = expectedAt (probe, { std::llround (event->message.getTimeStamp() * 15.0) });
        ASSERT_EQ (at.size(), 1u);
        const bool found = std::any_of (heard.begin(), heard.end(), [&] (const JackProbe::Heard& h)
        {
            return std::abs (h.frame - at[0]) <= 1 && h.bytes[1] == event->message.getNoteNumber()
                   && h.bytes[2] == event->message.getVelocity();
        });
        EXPECT_TRUE (found) << "note " << event->message.getNoteNumber() << " at tick " << event->message.getTimeStamp()
                            << ", velocity " << (int) event->message.getVelocity();
    }
    const auto inBar = std::count_if (heard.begin(), heard.end(), [&] (const JackProbe::Heard& h)
                                      { return h.frame >= barStart[0] && h.frame < barEnd[0]; });
    EXPECT_EQ ((size_t) inBar, inFile);
    // More than the five planted hats and the ratchet's second hit: greels grew.
    EXPECT_GT (inFile, 6u);
    quitsCleanly();
}
} // namespace
} // namespace greel::test
