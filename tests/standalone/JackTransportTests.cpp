// JACK's transport as the machine's host position: bars and beats of a timebase master turned
// into quarter notes by hand, and the frame at the machine's own tempo when there is no master.
#include "standalone/JackTransport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace greel::test
{
namespace
{
jack_position_t framePosition (jack_nframes_t frame)
{
    jack_position_t position {};
    position.frame_rate = 48000;
    position.frame = frame;
    return position;
}

jack_position_t barsAndBeats (int bar, int beat, int tick, float beatsPerBar, float beatType, double bpm)
{
    auto position = framePosition (96000);
    position.valid = JackPositionBBT;
    position.bar = bar;
    position.beat = beat;
    position.tick = tick;
    position.beats_per_bar = beatsPerBar;
    position.beat_type = beatType;
    position.ticks_per_beat = 960.0;
    position.beats_per_minute = bpm;
    return position;
}

TEST (JackTransport, TheMastersBarsAndBeatsBecomeQuarterNotes)
{
    struct Case
    {
        const char* what;
        jack_position_t position;
        bool hasBeats;
        double quarterNotes, bpm;
    };
    auto offset = barsAndBeats (1, 1, 0, 4, 4, 120);
    offset.valid = (jack_position_bits_t) (JackPositionBBT | JackBBTFrameOffset);
    offset.bbt_offset = 4800; // a tenth of a second before the cycle: 0.2 quarter notes at 120
    auto fine = barsAndBeats (1, 2, 240, 4, 4, 120);
    fine.valid = (jack_position_bits_t) (JackPositionBBT | JackTickDouble);
    fine.tick_double = 240.5;
    auto noBeatType = barsAndBeats (2, 1, 0, 4, 0, 120);
    auto noTempo = barsAndBeats (2, 1, 0, 4, 4, std::numeric_limits<double>::quiet_NaN());
    auto barZero = barsAndBeats (0, 1, 0, 4, 4, 120);
    auto notValid = barsAndBeats (2, 1, 0, 4, 4, 120);
    notValid.valid = (jack_position_bits_t) 0;

    const Case cases[] = {
        { "4/4, bar 3 beat 2 and half a beat", barsAndBeats (3, 2, 480, 4, 4, 120), true, 9.5, 120 },
        // Eighths: bar 2 beat 4 is 6 + 3 eighths, 4.5 quarters; 180 eighths a minute are 90 quarters.
        { "6/8", barsAndBeats (2, 4, 0, 6, 8, 180), true, 4.5, 90 },
        { "2/2: halves", barsAndBeats (2, 2, 0, 2, 2, 60), true, 6.0, 120 },
        { "bar and beat some frames before the cycle", offset, true, 0.2, 120 },
        { "ticks in double resolution", fine, true, 1.0 + 240.5 / 960.0, 120 },
        { "no time signature", noBeatType, false, 0, 0 },
        { "no tempo", noTempo, false, 0, 0 },
        { "bar 0", barZero, false, 0, 0 },
        { "no bar and beat given", notValid, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto moment = transportMoment (c.position, JackTransportRolling);
        EXPECT_EQ (moment.frame, 96000) << c.what;
        ASSERT_EQ (moment.hasBeats, c.hasBeats) << c.what;
        if (c.hasBeats)
        {
            EXPECT_NEAR (moment.quarterNotes, c.quarterNotes, 1e-12) << c.what;
            EXPECT_DOUBLE_EQ (moment.bpm, c.bpm) << c.what;
        }
    }
}

TEST (JackTransport, OnlyARollingTransportPlays)
{
    EXPECT_TRUE (transportMoment (framePosition (0), JackTransportRolling).rolling);
    for (auto state : { JackTransportStopped, JackTransportStarting, JackTransportLooping, JackTransportNetStarting })
        EXPECT_FALSE (transportMoment (framePosition (0), state).rolling) << state;
}

TEST (JackTransport, ThePlayHeadMovesThroughTheCycleOnlyWhileRolling)
{
    TransportMoment rolling;
    rolling.rolling = true;
    rolling.frame = 48000;
    TransportHead head;

    // No master: frames at the machine's tempo, 120 bpm = 2 quarters a second; no tempo given.
    head.place (rolling, 240, 48000.0, 120.0);
    auto info = *head.getPosition();
    EXPECT_TRUE (info.getIsPlaying());
    EXPECT_EQ (*info.getTimeInSamples(), 48240);
    EXPECT_NEAR (*info.getPpqPosition(), 48240.0 / 48000.0 * 2.0, 1e-12);
    EXPECT_FALSE (info.getBpm().hasValue());

    // A master's beats go on at its own tempo, 150 bpm, from its position at the cycle's start.
    auto mastered = rolling;
    mastered.hasBeats = true;
    mastered.quarterNotes = 7.25;
    mastered.bpm = 150.0;
    head.place (mastered, 480, 48000.0, 120.0);
    info = *head.getPosition();
    EXPECT_NEAR (*info.getPpqPosition(), 7.25 + 480.0 / 48000.0 * 2.5, 1e-12);
    EXPECT_DOUBLE_EQ (*info.getBpm(), 150.0);

    auto stopped = mastered;
    stopped.rolling = false;
    head.place (stopped, 480, 48000.0, 120.0);
    info = *head.getPosition();
    EXPECT_FALSE (info.getIsPlaying());
    EXPECT_EQ (*info.getTimeInSamples(), 48000);
    EXPECT_DOUBLE_EQ (*info.getPpqPosition(), 7.25);
}
} // namespace
} // namespace greel::test
