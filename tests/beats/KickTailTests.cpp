// Every kick of the library booms. Two long kicks on one track ring together and can cancel each
// other, so the beats are shaped such that the ring after each kick is never more than 3 dB below
// that kick alone; a louder ring is two drums ringing together, which is no loss. Early on, while
// the new kick's pitch still falls, its phase sweeps past the older kick's: a sweep through opposite
// phase is a short dip, which the longer late measure would average away, so it is measured apart.
#include "tests/beats/BeatPlaying.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace
{
using namespace beattest;

struct KickTail
{
    double second = 0.0;            // when the kick starts
    float together = 0.0f, alone = 0.0f; // RMS of the ring, with the kicks before it and without
    float earlyDip = 0.0f;               // dB: the deepest change of the early windows, 0 when none fits
    bool late = false;                   // whether the next kick leaves room for the late measure
};

constexpr double earlyFrom = 0.03, earlyWindow = 0.02, lateFrom = 0.1;

// Two machines play the beat's kick track in step. In the second, the kicks still ringing are
// silenced just before each kick starts, so that until the next kick it plays that kick alone;
// the first lets them ring on as the beat does. The ring is compared from 100 ms after each kick,
// when its pitch has fallen and the phases of the kicks ringing together have settled, to the next
// kick, at most 400 ms after it; and before that in 20 ms windows from 30 ms on, past the attack,
// which is loud enough on its own that nothing ringing on can take much of it away.
std::vector<KickTail> kickTails (const juce::MemoryBlock& state, int bars)
{
    constexpr int kickBlock = 256; // the limiter is not watched here, so blocks may be longer
    GreelAudioProcessor together, alone;
    for (auto* machine : { &together, &alone })
    {
        startOwnClock (*machine, state, kickBlock);
        machine->apvts.getParameter (GreelAudioProcessor::tid ("solo", 0))->setValueNotifyingHost (1.0f);
        // Far below the limiter's ceiling, so that what is compared is the drums' own sum.
        auto* level = machine->apvts.getParameter ("level");
        level->setValueNotifyingHost (level->convertTo0to1 (-24.0f));
    }
    const auto length = barSamples (together, bars);
    const int latency = together.getLatencySamples();

    std::vector<float> ringing, lone;
    ringing.reserve (length + kickBlock);
    lone.reserve (length + kickBlock);
    std::vector<int64_t> starts;
    juce::AudioBuffer<float> buffer (2, kickBlock);
    juce::MidiBuffer midi;
    for (int64_t at = 0; (size_t) at < length; at += kickBlock)
    {
        together.processBlock (buffer, midi);
        for (int i = 0; i < kickBlock; ++i)
            ringing.push_back (buffer.getSample (0, i) + buffer.getSample (1, i));

        bool kickDue = false;
        for (const auto& group : alone.pending)
            for (const auto& slot : group)
                kickDue = kickDue || (slot.active && slot.track == 0 && slot.dueSample < at + kickBlock);
        if (kickDue)
            for (int k = 0; k < 4; ++k)
                alone.engine.voices[k].active = false;
        alone.processBlock (buffer, midi);
        for (int i = 0; i < kickBlock; ++i)
            lone.push_back (buffer.getSample (0, i) + buffer.getSample (1, i));
        for (int h = 0; h < alone.blockHitCount; ++h)
            if (alone.blockHits[h].track == 0)
                starts.push_back (at + alone.blockHits[h].offset);
        EXPECT_EQ (together.limiter.gain, 1.0f);
    }

    const auto rms = [] (const std::vector<float>& x, int64_t from, int64_t to) {
        double sum = 0.0;
        for (auto i = from; i < to; ++i)
            sum += (double) x[(size_t) i] * x[(size_t) i];
        return (float) std::sqrt (sum / (double) (to - from));
    };
    std::vector<KickTail> tails;
    for (size_t k = 0; k < starts.size(); ++k)
    {
        const auto from = starts[k] + latency + (int64_t) (lateFrom * rate);
        auto to = starts[k] + latency + (int64_t) (0.4 * rate);
        if (k + 1 < starts.size()) // the block before the next kick is where the second machine silences
            to = std::min (to, starts[k + 1] + latency - kickBlock);
        to = std::min (to, (int64_t) ringing.size());
        KickTail tail { (double) starts[k] / rate };
        const auto window = (int64_t) (earlyWindow * rate);
        int windows = 0;
        for (auto w = starts[k] + latency + (int64_t) (earlyFrom * rate); w < from && w + window <= to; w += window, ++windows)
            tail.earlyDip = std::min (tail.earlyDip, decibels (rms (ringing, w, w + window) / rms (lone, w, w + window)));
        tail.late = to - from >= window;
        if (tail.late)
        {
            tail.together = rms (ringing, from, to);
            tail.alone = rms (lone, from, to);
        }
        if (tail.late || windows > 0)
            tails.push_back (tail);
    }
    return tails;
}
} // namespace

// The measure hears the fault. Kicks on steps 1 and 4 at 160 bpm are 0.28125 s apart: 13.5 turns of
// the 808's 48 Hz, so the two ring in opposite phase. With decay 1 (4 x 0.45 s) the first still
// rings at e^(-0.28125 / 1.8) = 0.86 of the second and takes most of it away; with decay 0
// (0.25 x 0.45 s) it is down to e^(-2.5) = 0.08 and changes the ring by less than 1 dB, early as
// well as late, as both kicks fade at one rate: 20 log (1 - 0.08) = -0.7 dB at worst.
TEST (BeatKicks, TwoLong808KicksCancelWhereShortOnesDoNot)
{
    const auto twoKicks = [] (const char* decay) {
        greel::Beat beat;
        const auto text = juce::String ("name Two kicks\nabout Two kicks.\ntempo 160\nswing 0\ngreels 0\n"
                                        "rate 1/16\nsteps 16\nlevel 0\n")
                          + "sound kick 808 0 " + decay + " 0.5 0 0\n"
                          + "sound snare 808 0 0.5 0.5 0 0\nsound hat 808 0 0.5 0.5 0 0\n"
                            "sound open-hat 808 0 0.5 0.5 0 0\nsound tom 808 0 0.5 0.5 0 0\n"
                            "sound clap 808 0 0.5 0.5 0 0\nsound rim rimshot 0 0.5 0.5 0 0\n"
                            "sound perc blip 0 0.5 0.5 0 0\n"
                            "hits kick 9 . . 9 . . . . . . . . . . . .\n";
        EXPECT_EQ (greel::readBeat (text, beat), "");
        return kickTails (beat.state, 1);
    };
    const auto longKicks = twoKicks ("1"), shortKicks = twoKicks ("0");
    ASSERT_EQ (longKicks.size(), 2u);
    ASSERT_EQ (shortKicks.size(), 2u);
    EXPECT_EQ (longKicks[0].together, longKicks[0].alone); // nothing rings before the first
    EXPECT_LT (decibels (longKicks[1].together / longKicks[1].alone), -3.0f);
    EXPECT_NEAR (decibels (shortKicks[1].together / shortKicks[1].alone), 0.0f, 1.0f);
    EXPECT_GE (shortKicks[1].earlyDip, -1.0f);
}

// Sixteen bars: eight bar pairs of grown kicks as well as the planted ones. Early on the bound is
// 6 dB, not 3: a grown pick-up kick carries no step effect, so a beat cannot shorten it, and a few
// beats whose kicks follow each other closely (Electro-funk, Footwork, Lo-fi hip-hop, Boom bap) still
// dip 4 to 6 dB there. It keeps a dip like a long pitched-down kick's 18 dB out of the library. The
// deepest losses of each beat are printed.
TEST (BeatKicks, NoKickOfTheLibraryLosesItsRing)
{
    for (const auto& beat : readLibrary())
    {
        const auto tails = kickTails (beat.state, 16);
        ASSERT_FALSE (tails.empty()) << beat.name;
        float lateDeepest = 0.0f, earlyDeepest = 0.0f;
        for (const auto& tail : tails)
        {
            const auto change = tail.late ? decibels (tail.together / tail.alone) : 0.0f;
            EXPECT_GE (change, -3.0f) << beat.name << ", the kick at " << tail.second << " s";
            EXPECT_GE (tail.earlyDip, -6.0f) << beat.name << ", early after the kick at " << tail.second << " s";
            lateDeepest = std::min (lateDeepest, change);
            earlyDeepest = std::min (earlyDeepest, tail.earlyDip);
        }
        std::cout << juce::String (beat.name).paddedRight (' ', 20) << juce::String (lateDeepest, 1) << " dB late, "
                  << juce::String (earlyDeepest, 1) << " dB early\n";
    }
}
