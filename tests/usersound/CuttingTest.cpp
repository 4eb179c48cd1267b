#include "tests/usersound/DrumSynth.h"
#include "tests/usersound/KitTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace greel
{
namespace
{
constexpr double rate = 44100.0;
constexpr int preRoll = 176; // int (0.004 * 44100)

std::vector<int> startsOf (const Kit& k)
{
    std::vector<int> starts;
    for (const auto& s : k.slices)
        starts.push_back (s.start);
    return starts;
}

// A cut lands in the frame before the hit's attack, is moved to just before it and pre-rolled by 4 ms.
bool nearHit (int start, size_t hit)
{
    return std::abs (start + preRoll - (int) hit) <= 256 + 32;
}

TEST (KitCutting, EveryHitOfALoopGetsOneSlice)
{
    std::vector<synth::Onset> onsets;
    auto kit = workingKit (synth::drumLoop (rate, 4.0, &onsets), rate);
    KitTestAccess::cutAndMeasure (kit);

    ASSERT_EQ (kit.slices.size(), onsets.size());
    for (size_t i = 0; i < onsets.size(); ++i)
        EXPECT_TRUE (nearHit (kit.slices[i].start, onsets[i].at))
            << "hit " << i << " at " << onsets[i].at << ", slice at " << kit.slices[i].start;
}

// Threshold of a frame, worked independently: 0.35 + 1.6 x the mean over 0.4 s (68 frames) each side.
float thresholdAt (const std::vector<float>& novelty, int j)
{
    const int w = 68;
    const int from = std::max (0, j - w), to = std::min (j + w, (int) novelty.size());
    double sum = 0.0;
    for (int k = from; k < to; ++k)
        sum += novelty[(size_t) k];
    return (float) (0.35 + 1.6 * sum / (to - from));
}

// Two peaks 8 frames apart (the minimum gap is 12): the later one takes over the cut only when its
// raw onset value beats the stored strength of the earlier cut.
TEST (KitCutting, CloseSecondPeakReplacesOnlyAStoredWeakerCut)
{
    struct Case
    {
        float second;
        bool replaces;
    };
    const Case cases[] = { { 8.0f, true }, { 4.8f, true }, { 4.2f, false } };
    for (const auto& c : cases)
    {
        std::vector<float> novelty (300, 0.0f);
        novelty[100] = 5.0f;
        novelty[108] = c.second;
        auto kit = workingKit (std::vector<float> (300 * 256 + 1024, 0.0f), rate);
        KitTestAccess::pickOnsets (kit, novelty);

        const float firstStrength = 5.0f - thresholdAt (novelty, 100);
        ASSERT_EQ (c.second > firstStrength, c.replaces) << "case chosen on the wrong side";
        ASSERT_EQ (kit.slices.size(), 1u) << c.second;
        if (c.replaces)
        {
            EXPECT_EQ (kit.slices[0].start, 108 * 256);
            EXPECT_FLOAT_EQ (kit.slices[0].strength, c.second - thresholdAt (novelty, 108));
        }
        else
        {
            EXPECT_EQ (kit.slices[0].start, 100 * 256);
            EXPECT_FLOAT_EQ (kit.slices[0].strength, firstStrength);
        }
    }
}

TEST (KitCutting, PeaksNeedThresholdAndNoGreaterNeighbour)
{
    std::vector<float> novelty (300, 0.0f);
    novelty[50] = 3.0f;  // a peak
    novelty[80] = 3.0f;  // equal neighbours are both peaks; the second, within the gap, takes the cut
    novelty[82] = 3.0f;  //   because its raw value beats the first's strength (value minus threshold)
    novelty[150] = 3.0f; // a greater neighbour 3 frames on hides it
    novelty[153] = 4.0f;
    novelty[200] = 0.3f; // below the 0.35 floor of the threshold
    novelty[1] = 9.0f;   // frames 0, 1 and the last two are never candidates
    novelty[298] = 9.0f;
    auto kit = workingKit (std::vector<float> (300 * 256 + 1024, 0.0f), rate);
    KitTestAccess::pickOnsets (kit, novelty);

    EXPECT_EQ (startsOf (kit), (std::vector<int> { 50 * 256, 82 * 256, 153 * 256 }));
}

// rate 1000 Hz: windows of 250 samples every 125; energy is summed over every fourth sample.
TEST (KitCutting, LoudWindowsFillInWhereOnsetsFail)
{
    auto burst = [] (std::vector<float>& x, int from, int to, float v) {
        for (int i = from; i < to; ++i)
            x[(size_t) i] = v;
    };

    {
        // A loud block at 1000 (energy 63 in the window at 1000, 32 and 31 in its overlapping
        // neighbours, which are too close), a quieter one at 250 (15.75) and a faint one at 1600
        // whose best window (0.63) is below 2 % of the loudest.
        std::vector<float> x (2000, 0.0f);
        burst (x, 1000, 1250, 1.0f);
        burst (x, 250, 500, 0.5f);
        burst (x, 1625, 1875, 0.1f);
        auto kit = workingKit (x, 1000.0);
        KitTestAccess::addLoudWindows (kit);
        EXPECT_EQ (startsOf (kit), (std::vector<int> { 1000, 250 }));
        for (const auto& s : kit.slices)
            EXPECT_FLOAT_EQ (s.strength, 0.1f);
    }
    {
        // An existing cut at 1100 keeps every window within 250 of it away.
        std::vector<float> x (2000, 0.0f);
        burst (x, 1000, 1250, 1.0f);
        burst (x, 250, 500, 0.5f);
        auto kit = workingKit (x, 1000.0);
        kit.slices.push_back (sliceAt (1100, 2.0f));
        KitTestAccess::addLoudWindows (kit);
        EXPECT_EQ (startsOf (kit), (std::vector<int> { 1100, 250 }));
    }
    {
        // Ten equal bursts 500 apart: eight slices at most, the existing cut included.
        std::vector<float> x (5200, 0.0f);
        for (int b = 0; b < 10; ++b)
            burst (x, 500 * b, 500 * b + 250, 1.0f);
        auto kit = workingKit (x, 1000.0);
        kit.slices.push_back (sliceAt (4500, 1.0f));
        KitTestAccess::addLoudWindows (kit);
        EXPECT_EQ (kit.slices.size(), 8u);
        for (size_t i = 1; i < kit.slices.size(); ++i)
            EXPECT_EQ (kit.slices[i].start % 500, 0);
    }
    {
        // A window as long as the sound: nothing to add.
        auto kit = workingKit (std::vector<float> (250, 1.0f), 1000.0);
        KitTestAccess::addLoudWindows (kit);
        EXPECT_TRUE (kit.slices.empty());
    }
}

// One ringing hit (a 200 Hz tone decaying over half a second) in silence: one onset, then windows of
// its tail at least a quarter second from it and from each other, none in the silence before it.
TEST (KitCutting, SingleHitThenSilenceAddsSpacedWindows)
{
    std::vector<float> x ((size_t) (3.0 * rate), 0.0f);
    const size_t hit = (size_t) (0.5 * rate);
    for (size_t i = 0; hit + i < x.size(); ++i)
        x[hit + i] = 0.9f * (float) (std::exp (-(double) i / rate / 0.5) * std::sin (synth::twoPi * 200.0 * (double) i / rate));
    auto kit = workingKit (x, rate);
    KitTestAccess::cutAndMeasure (kit);

    ASSERT_GE (kit.slices.size(), 2u);
    EXPECT_LE (kit.slices.size(), 8u);
    EXPECT_TRUE (nearHit (kit.slices[0].start, hit)) << kit.slices[0].start;
    const int win = (int) (0.25 * rate);
    for (size_t i = 1; i < kit.slices.size(); ++i)
        EXPECT_GE (kit.slices[i].start - kit.slices[i - 1].start, win);
}

TEST (KitCutting, CapKeepsTheStrongest160InTimeOrder)
{
    Kit kit;
    for (int i = 0; i < 200; ++i)
        kit.slices.push_back (sliceAt ((i * 37) % 200 * 1000, (float) ((i * 53) % 200)));
    KitTestAccess::orderAndCap (kit);

    // Strengths are 0..199 once each, so the 160 strongest are those of strength 40 and above.
    std::vector<int> expected;
    for (int i = 0; i < 200; ++i)
        if ((i * 53) % 200 >= 40)
            expected.push_back ((i * 37) % 200 * 1000);
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (startsOf (kit), expected);
}

TEST (KitCutting, TwoHundredClicksAreCappedAt160)
{
    std::vector<float> x ((size_t) (20.3 * rate), 0.0f);
    std::vector<size_t> clicks;
    for (int i = 0; i < 200; ++i)
    {
        clicks.push_back ((size_t) ((0.1 + 0.1 * i) * rate));
        synth::click (x, clicks.back(), rate, 0.3f + 0.6f * (float) ((i * 7) % 10) / 9.0f);
    }
    auto kit = workingKit (x, rate);
    KitTestAccess::cutAndMeasure (kit);

    ASSERT_EQ (kit.slices.size(), 160u);
    for (size_t i = 0; i < kit.slices.size(); ++i)
    {
        if (i > 0)
            EXPECT_LT (kit.slices[i - 1].start, kit.slices[i].start);
        const bool onAClick = std::any_of (clicks.begin(), clicks.end(),
                                           [&] (size_t c) { return nearHit (kit.slices[i].start, c); });
        EXPECT_TRUE (onAClick) << kit.slices[i].start;
    }
}

// Slices placed by hand at 1000 (and at `next`), then measured: each starts 176 samples earlier
// and runs to the next cut's original start, to 1.6 s, to four quiet blocks or to the end.
TEST (KitCutting, SliceLengthRules)
{
    struct Case
    {
        const char* name;
        size_t soundLength;
        bool steadyTone;
        int next;
        int expectedLength;
    };
    const int start = 1000 - preRoll;
    const Case cases[] = {
        { "next cut 30 ms later: still 50 ms", 100000, true, 1000 + 1323, 2205 },
        { "steady tone runs to the next cut", 100000, true, 30000, 30000 - start },
        { "steady tone stops after 1.6 s", 100000, true, -1, 70560 },
        { "steady tone stops at the end", 40000, true, -1, 40000 - start },
        // 0.2 s burst from 824: quiet 5 ms blocks (220 samples) from 50 ms on; the first wholly
        // after the burst starts at 2205 + 31 x 220, the fourth at 2205 + 34 x 220.
        { "burst ends at four quiet blocks", 100000, false, -1, 2205 + 34 * 220 },
    };
    for (const auto& c : cases)
    {
        std::vector<float> x (c.soundLength, 0.0f);
        if (c.steadyTone)
            synth::tone (x, 0, x.size(), rate, 440.0);
        else
            std::fill (x.begin() + start, x.begin() + start + 8820, 0.5f);
        auto kit = workingKit (x, rate);
        kit.slices.push_back (sliceAt (1000));
        if (c.next > 0)
            kit.slices.push_back (sliceAt (c.next));
        KitTestAccess::measureSlices (kit);

        EXPECT_EQ (kit.slices[0].start, start) << c.name;
        EXPECT_EQ (kit.slices[0].length, c.expectedLength) << c.name;
    }
}
} // namespace
} // namespace greel
