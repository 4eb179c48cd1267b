/*
 * Checks that the processor survives what a host may send: absurd tempos and positions, a negative
 * start position, unusable sample rates, odd block sizes and no play head. Each case builds a
 * fresh Rig, plants pattern cells, drives blocks through it, then checks that every output sample
 * is finite and within full scale and, where it applies, that every voice has stopped.
 */
#include "Rig.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

bool allFinite (const std::vector<float>& samples)
{
    // NaN fails isfinite, and the bound also rejects any sample past full scale, not just
    // infinities.
    return std::all_of (samples.begin(), samples.end(), [] (float x) { return std::isfinite (x) && std::abs (x) <= 1.0f; });
}

bool anyVoiceSounding (const GreelAudioProcessor& machine)
{
    return std::any_of (std::begin (machine.engine.voices), std::end (machine.engine.voices),
                        [] (const greel::Hit& h) { return h.active; });
}

void plantEverything (Rig& rig)
{
    // Fills every one of the 128 cells and effects, so each hostile case runs with the pattern
    // fully loaded.
    for (int i = 0; i < 128; ++i)
    {
        rig.machine.pattern.cells[i].store (127);
        rig.machine.pattern.effects[i].store (4);
    }
    rig.set ("grow", 1.0f);
    rig.set ("rate", 2.0f);
}
} // namespace

// A host may send anything: each case must play or stay quiet, never crash, hang or leave a
// voice sounding once the pattern stops.
TEST (HostileHost, AbsurdTransportValuesAreSurvived)
{
    struct Case { const char* what; double bpm; double ppq; };
    const Case cases[] = {
        { "tempo NaN", notANumber, 0.0 },
        { "tempo infinite", inf, 0.0 },
        { "tempo zero", 0.0, 0.0 },
        { "tempo negative", -120.0, 0.0 },
        { "tempo 1e9", 1.0e9, 0.0 },
        { "position NaN", 120.0, notANumber },
        { "position 1e300", 120.0, 1.0e300 },
        { "position -1e300", 120.0, -1.0e300 },
        { "position before zero", 120.0, -3.7 },
        { "position infinite", 120.0, -inf },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        plantEverything (rig);
        rig.set ("run", 1.0f);
        rig.hostPlays (c.bpm, c.ppq);
        for (int b = 0; b < 50; ++b)
            rig.process (noteOns ({ { 36, 0 }, { 43, 511 } }, 127));
        EXPECT_TRUE (allFinite (rig.left));
        EXPECT_TRUE (allFinite (rig.right));
        // The shown step must stay within -1..15, whatever tempo or position the host reported.
        EXPECT_GE (rig.machine.shownStep.load(), -1);
        EXPECT_LT (rig.machine.shownStep.load(), 16);

        // Turning the pattern off and running 10 seconds must let every voice end, even after
        // garbage transport.
        rig.set ("pattern", 0.0f);
        rig.processFor (10.0);
        EXPECT_FALSE (anyVoiceSounding (rig.machine));
    }
}

TEST (HostileHost, NegativePositionsCountInOnTheBar)
{
    Rig rig;
    useShortRim (rig);
    for (int s = 0; s < 16; ++s)
        rig.machine.pattern.setCell (6, s, 127);
    rig.hostPlays (120.0, -1.0); // a one-beat count-in
    rig.processFor (1.0);
    const auto onsets = rig.onsets();
    ASSERT_GE (onsets.size(), 8u);
    // Steps -4 .. -1 then 0 ..: one hit every 5512.5 samples, none doubled or lost.
    for (size_t m = 0; m < 8; ++m)
        EXPECT_LE (std::abs ((double) onsets[m] - 5512.5 * (double) m), 0.5) << m;
}

TEST (HostileHost, UnusableSampleRatesAreHeldToAUsableOne)
{
    for (double rate : { 0.0, -44100.0, notANumber, inf, 1.0e12, 1.0 })
    {
        Rig rig (rate, 256);
        EXPECT_TRUE (std::isfinite (rig.machine.sampleRate));
        EXPECT_GE (rig.machine.sampleRate, 1000.0);
        EXPECT_LE (rig.machine.sampleRate, 768000.0);
        // The rig then renders at the rate the machine held itself to, not the rejected one.
        rig.rate = rig.machine.sampleRate;
        rig.process (noteOns ({ { 36, 0 } }, 127));
        EXPECT_TRUE (allFinite (rig.left)) << rate;
    }
}

TEST (HostileHost, OddBlockSizesAndNoPlayHead)
{
    Rig rig;
    rig.head.present = false;
    rig.set ("run", 1.0f);
    rig.set ("sync", 1.0f);
    rig.machine.pattern.setCell (0, 0, 127);
    for (int n : { 0, 1, 7, 4096, 3, 0, 100000 })
        rig.process ({}, n);
    EXPECT_TRUE (allFinite (rig.left));
    // Block sizes include 0 and 100000, and with the play head absent the hit count must still
    // rise above zero.
    EXPECT_GT (rig.machine.hitLogCount.load(), 0); // no play head: the own clock plays
}
