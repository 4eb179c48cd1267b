/*
 * Tests that drive a Rig with MIDI note-ons and then check what follows: which tracks the hit log
 * records, the state of the engine's voices, and the stereo output the Rig collects across blocks.
 * Notes 36 to 43 play tracks 0 to 7. Each track owns four voices, starting at track × 4, so the
 * snare (track 1) starts at voice 4 and the open hat (track 3) at voice 12. Tests that compare
 * audio rely on the Rig appending every processed block to its left and right buffers.
 */
#include "Rig.h"

#include <gtest/gtest.h>

// With the pattern off, the cell set on track 0 does not sound. Only the notes 36 and 43 inside
// the range play; 35 and 44 fall outside it.
TEST (MidiInput, PatternOffStillPlaysNotes36To43Only)
{
    Rig rig;
    rig.set ("pattern", 0.0f);
    rig.machine.pattern.setCell (0, 0, 127);
    rig.set ("run", 1.0f);
    rig.process (noteOns ({ { 35, 0 }, { 36, 10 }, { 43, 20 }, { 44, 30 } }, 127));
    const auto hits = rig.hitsSince (0);
    ASSERT_EQ (hits.size(), 2u);
    EXPECT_EQ (logTrack (hits[0]), 0);
    EXPECT_EQ (logTrack (hits[1]), 7);
    EXPECT_EQ (logVelocity (hits[0]), 127);
}

TEST (MidiInput, NoteOffsAndZeroVelocityNoteOnsAreIgnored)
{
    Rig rig;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOff (1, 36), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 37, (juce::uint8) 0), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 2);
    // Note 38 is track 2, and its full-scale velocity of 64 is logged unchanged.
    midi.addEvent (juce::MidiMessage::noteOn (16, 38, (juce::uint8) 64), 3); // any channel counts
    rig.process (midi);
    const auto hits = rig.hitsSince (0);
    ASSERT_EQ (hits.size(), 1u);
    EXPECT_EQ (logTrack (hits[0]), 2);
    EXPECT_EQ (logVelocity (hits[0]), 64); // 64/127 x 127
}

TEST (MidiInput, SoloDecidesWhatNotesPlay)
{
    struct Case { const char* solo; const char* mute; bool plays; };
    // A solo on another track silences track 0. A solo on track 0 itself lets it play, and a mute
    // silences it even with no solo set.
    const Case cases[] = {
        { nullptr, nullptr, true },
        { "solo5", nullptr, false },
        { "solo0", nullptr, true },
        { nullptr, "mute0", false },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        if (c.solo != nullptr)
            rig.set (c.solo, 1.0f);
        if (c.mute != nullptr)
            rig.set (c.mute, 1.0f);
        rig.process (noteOns ({ { 36, 5 } }));
        EXPECT_EQ (rig.hitsSince (0).size(), c.plays ? 1u : 0u) << (c.solo ? c.solo : "") << (c.mute ? c.mute : "");
    }
}

TEST (Voices, HatChokesTheRingingOpenHat)
{
    Rig rig;
    rig.set ("decay3", 1.0f);
    rig.process (noteOns ({ { 39, 0 } }));
    ASSERT_TRUE (rig.machine.engine.voices[12].active);
    rig.process (noteOns ({ { 38, 100 } }));
    // The hat (note 38, track 2) chokes all four of the open hat's voices, 12 to 15.
    for (int v = 12; v < 16; ++v)
        EXPECT_FALSE (rig.machine.engine.voices[v].active) << v;
}

TEST (Voices, OpenHatListedAfterAHatAtTheSameSampleKeepsRinging)
{
    Rig rig;
    rig.set ("decay3", 1.0f);
    // At the same offset the hat comes first, so there is no open hat ringing yet for it to choke.
    rig.process (noteOns ({ { 38, 50 }, { 39, 50 } }));
    EXPECT_TRUE (rig.machine.engine.voices[12].active);
}

TEST (Voices, StealingTakesVoicesInTurn)
{
    Rig rig;
    rig.set ("decay0", 1.0f); // long kicks: all four voices still ring
    rig.process (noteOns ({ { 36, 0 }, { 36, 1 }, { 36, 2 }, { 36, 3 }, { 36, 4 }, { 36, 5 } }));
    // A voice's time counts the seconds it has played. A kick stolen at offset 4 has played 508 of
    // the 512 samples, so 512 − 508 gives back 4.
    auto startedAt = [&] (int v) { return 512 - (int) std::lround (rig.machine.engine.voices[v].time * 44100.0); };
    // Kicks 0 to 3 take voices 0 to 3. Kicks 4 and 5 then steal voices 0 and 1 in turn, so voices
    // 2 and 3 keep the kicks started at 2 and 3.
    EXPECT_EQ (startedAt (0), 4); // first steal
    EXPECT_EQ (startedAt (1), 5); // second steal
    EXPECT_EQ (startedAt (2), 2);
    EXPECT_EQ (startedAt (3), 3);
    EXPECT_EQ (rig.machine.engine.stealCounters[0], 2);
}

TEST (Voices, HitsStartWithTheTracksSettingsAndIntrinsicPan)
{
    Rig rig;
    rig.set ("tune1", 12.0f);
    rig.set ("decay1", 0.0f);
    rig.set ("pan2", 0.9f);
    rig.process (noteOns ({ { 37, 0 }, { 38, 0 } }));
    const auto& snare = rig.machine.engine.voices[4];
    // Tuning up by 12 semitones doubles the playback ratio, and decay 0 gives the shortest decay
    // of 0.25.
    EXPECT_NEAR (snare.ratio, 2.0, 1e-9);
    EXPECT_NEAR (snare.decay, 0.25, 1e-6);
    // Hat pan 0.9 plus its offset 0.25 is clamped to full right: no left gain left.
    const auto& hat = rig.machine.engine.voices[8];
    EXPECT_NEAR (hat.gainLeft, 0.0f, 1e-6f);
    EXPECT_GT (hat.gainRight, 0.5f);
}

TEST (Voices, HitsTakeSettingsMovedBetweenBlocks)
{
    // Decay and level moved after the machine has played, and moved back: each hit starts with
    // the values of its own block (decay 0.25 x 2^(4 x value); -6 dB is a gain of 10^-0.3).
    Rig rig;
    rig.set ("decay1", 0.0f);
    rig.process (noteOns ({ { 37, 0 } }));
    rig.set ("decay1", 1.0f);
    rig.set ("lvl1", -6.0f);
    rig.process (noteOns ({ { 37, 0 } }));
    rig.set ("decay1", 0.0f);
    rig.set ("lvl1", 0.0f);
    rig.process (noteOns ({ { 37, 0 } }));
    // The three snare hits start voices 4, 5 and 6 in turn, so each voice keeps the settings of
    // its own block.
    const auto* snares = rig.machine.engine.voices + 4;
    EXPECT_NEAR (snares[0].decay, 0.25, 1e-6);
    EXPECT_NEAR (snares[1].decay, 4.0, 1e-6);
    EXPECT_NEAR (snares[2].decay, 0.25, 1e-6);
    // Decay 1 gives 0.25 × 2^4 = 4.0. The gain ratio of 0.5011872 is 10^(−6/20).
    EXPECT_NEAR (snares[1].gainLeft / snares[0].gainLeft, 0.5011872f, 1e-6f);
    EXPECT_EQ (snares[2].gainLeft, snares[0].gainLeft);
}

TEST (Output, SilenceInSilenceOut)
{
    Rig rig;
    rig.processFor (0.5);
    for (float x : rig.left)
        ASSERT_EQ (x, 0.0f);
    for (float x : rig.right)
        ASSERT_EQ (x, 0.0f);
    EXPECT_EQ (rig.machine.hitLogCount.load(), 0);
}

TEST (Output, AHitAfterALongSilenceSoundsAsTheFirstDid)
{
    // A user sound plays the same samples every time. Between the two hits the machine is silent
    // long enough for the limiter's look-ahead to empty; the second hit must come out exactly as
    // the first did, at the same place in its block.
    Rig rig;
    std::vector<float> sound (3000);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = 0.6f * std::sin (0.05f * (float) i) * (1.0f - (float) i / 3000.0f);
    rig.machine.installTrackSample (4, sound, 44100.0, "tick", {}, {});
    rig.set ("voice4", 6.0f);
    // Each half is 20 blocks long with its hit at offset 100. Because of this, sample i of the
    // second half lines up with sample i of the first.
    const int blocks = 20;
    rig.process (noteOns ({ { 40, 100 } }));
    for (int b = 1; b < blocks; ++b)
        rig.process();
    rig.process (noteOns ({ { 40, 100 } }));
    for (int b = 1; b < blocks; ++b)
        rig.process();
    const size_t n = (size_t) (blocks * rig.block);
    bool heard = false;
    for (size_t i = 0; i < n; ++i)
    {
        // This guards against the comparison passing on two silent halves.
        heard = heard || rig.left[i] != 0.0f;
        ASSERT_EQ (rig.left[i + n], rig.left[i]) << i;
        ASSERT_EQ (rig.right[i + n], rig.right[i]) << i;
    }
    EXPECT_TRUE (heard);
}

TEST (Output, MasterLevelMinus24DecibelsScalesByAboutPoint063)
{
    // Velocity 80 keeps one kick quiet enough that only the master level scales it. The summed
    // absolute output should then fall by 10^(−24/20) = 10^(−1.2) ≈ 0.063.
    auto energy = [] (float level) {
        Rig rig;
        rig.set ("level", level);
        rig.process (noteOns ({ { 36, 0 } }, 80));
        rig.processFor (0.3);
        double sum = 0.0;
        for (float x : rig.left)
            sum += std::abs (x);
        return sum;
    };
    EXPECT_NEAR (energy (-24.0f) / energy (0.0f), std::pow (10.0, -1.2), 1e-4);
}

TEST (Output, LimiterNeverLetsALoudMachineExceedFullScale)
{
    Rig rig;
    rig.set ("level", 6.0f);
    // Every track is set to +6 dB with the longest decay, and all eight notes are repeated over
    // 100 blocks, so the sum would overshoot without limiting.
    for (int t = 0; t < 8; ++t)
    {
        rig.set (GreelAudioProcessor::tid ("lvl", t), 6.0f);
        rig.set (GreelAudioProcessor::tid ("decay", t), 1.0f);
    }
    for (int b = 0; b < 100; ++b)
        rig.process (noteOns ({ { 36, 0 }, { 37, 0 }, { 38, 100 }, { 39, 0 }, { 40, 300 }, { 41, 0 }, { 42, 0 }, { 43, 0 } }, 127));
    float loudest = 0.0f;
    for (size_t i = 0; i < rig.left.size(); ++i)
        loudest = std::max ({ loudest, std::abs (rig.left[i]), std::abs (rig.right[i]) });
    EXPECT_LE (loudest, 1.0f);
    // A peak above 0.9 shows the limiter holds the output near full scale rather than far below
    // it.
    EXPECT_GT (loudest, 0.9f);
}

TEST (Output, LatencyIsTheLimiterLookAhead)
{
    struct Case { double rate; int latency; };
    // 1.5 ms of samples, truncated, but never under 8.
    const Case cases[] = { { 44100.0, 66 }, { 48000.0, 72 }, { 96000.0, 144 }, { 22050.0, 33 }, { 4000.0, 8 } };
    for (const auto& c : cases)
    {
        GreelAudioProcessor machine;
        machine.prepareToPlay (c.rate, 256);
        EXPECT_EQ (machine.getLatencySamples(), c.latency) << c.rate;
    }
}

TEST (Output, UnpreparedMachineIsNotDelayed)
{
    GreelAudioProcessor machine;
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi = noteOns ({ { 36, 0 } }, 127);
    // No prepareToPlay was called, so there is no look-ahead delay and the kick lands at sample 0.
    machine.processBlock (buffer, midi);
    EXPECT_NE (buffer.getSample (0, 0), 0.0f); // a kick sounds at its first sample
}

TEST (Output, MonoBufferIsClearedAndTheClockStands)
{
    Rig rig;
    rig.set ("sync", 0.0f);
    rig.set ("run", 1.0f);
    juce::AudioBuffer<float> mono (1, 512);
    mono.setSample (0, 10, 0.5f);
    juce::MidiBuffer midi;
    // A one-channel buffer is zeroed instead of played. blockStartSample stays 0 even though run
    // is on and sync is off.
    rig.machine.processBlock (mono, midi);
    EXPECT_EQ (mono.getSample (0, 10), 0.0f);
    EXPECT_EQ (rig.machine.blockStartSample, 0);
}

// A slowed-down slice can outlast a replaced kit's grace period; the voice must let go of the
// kit in the first block after the replacement, long before the kit may be freed.
TEST (Voices, VoicesLetGoOfAReplacedOrClearedKit)
{
    Rig rig;
    rig.set ("voice1", 6.0f);
    // With a user sound on track 1 at half speed, this voice is still playing when the kit is
    // replaced one block later.
    rig.set ("tune1", -12.0f); // half speed: four seconds of sound play for eight
    rig.machine.installTrackSample (1, std::vector<float> (4 * 44100, 0.2f), 44100.0, "long", {}, {});
    rig.process (noteOns ({ { 37, 0 } }));
    // The first kit is read from the track's atomic pointer so that the later checks can compare
    // against it.
    const greel::Kit* first = rig.machine.trackKitPtrs[1].load();
    ASSERT_TRUE (rig.machine.engine.voices[4].active);
    ASSERT_EQ (rig.machine.engine.voices[4].kit, first);

    rig.machine.installTrackSample (1, std::vector<float> (4 * 44100, 0.1f), 44100.0, "other", {}, {});
    // A single block after the replacement must be enough for every voice to drop the old kit.
    rig.process();
    for (const auto& voice : rig.machine.engine.voices)
        EXPECT_FALSE (voice.active && voice.kit == first);

    rig.process (noteOns ({ { 37, 0 } }));
    ASSERT_TRUE (rig.machine.engine.voices[4].active);
    rig.machine.clearTrackSample (1);
    // After the sample is cleared, any voice still active must hold no kit at all.
    rig.process();
    for (const auto& voice : rig.machine.engine.voices)
        EXPECT_FALSE (voice.active && voice.kit != nullptr);
}
