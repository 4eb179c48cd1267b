// The library as every program carries it: each beat of beats/ built in, read, played on the
// machine's own clock, sounding, unlike every other, and no louder than the default beat allows
// (BeatLoudnessTests.cpp measures their loudness).
#include "processor/BuiltInBeats.h"
#include "tests/beats/BeatPlaying.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <set>

namespace
{
using namespace beattest;
const juce::File sourceDir (GREEL_SOURCE_DIR);

} // namespace

TEST (BeatLibrary, EveryBeatFileIsBuiltInAsWritten)
{
    const auto files = sourceDir.getChildFile ("beats").findChildFiles (juce::File::findFiles, false, "*.beat");
    const auto& built = greel::builtInBeats();
    ASSERT_EQ ((size_t) files.size(), built.size());
    ASSERT_GE (built.size(), 24u);
    for (const auto& source : built)
    {
        const auto file = sourceDir.getChildFile ("beats/" + source.file + ".beat");
        EXPECT_EQ (source.text, file.loadFileAsString()) << source.file;
    }
    // Menus and listings show them in the order of their names.
    for (size_t i = 1; i < built.size(); ++i)
        EXPECT_LT (built[i - 1].name.toLowerCase(), built[i].name.toLowerCase());
}

// A person names a beat by its file or by its name: each word may mean one beat only.
TEST (BeatLibrary, EveryBeatReadsAndNamesAreUnique)
{
    const auto beats = readLibrary();
    const auto& built = greel::builtInBeats();
    std::set<juce::String> names;
    for (size_t i = 0; i < beats.size(); ++i)
    {
        EXPECT_EQ (built[i].name, beats[i].name);
        EXPECT_TRUE (names.insert (beats[i].name.toLowerCase()).second) << beats[i].name;
        EXPECT_FALSE (beats[i].state.isEmpty()) << beats[i].name;
        for (size_t j = 0; j < built.size(); ++j)
            EXPECT_TRUE (i == j || ! beats[i].name.equalsIgnoreCase (built[j].file)) << beats[i].name << " is another beat's file";
    }
}

TEST (BeatLibrary, ABeatIsFoundByItsNameOrFileInAnyCase)
{
    const auto& built = greel::builtInBeats();
    ASSERT_FALSE (built.empty());
    const auto& first = built.front();
    const auto name = greel::beatNameOf (first.text);
    EXPECT_EQ (greel::findBuiltInBeat (name), &first);
    EXPECT_EQ (greel::findBuiltInBeat (name.toUpperCase()), &first);
    EXPECT_EQ (greel::findBuiltInBeat (first.file), &first);
    EXPECT_EQ (greel::findBuiltInBeat ("no such beat"), nullptr);
    EXPECT_EQ (greel::findBuiltInBeat (""), nullptr);
}

// The manual's table of beats says what the beat files say: name, tempo, swing and what to
// listen for, one row a beat.
TEST (BeatLibrary, TheManualsTableMatchesTheBeats)
{
    const auto manual = juce::StringArray::fromLines (sourceDir.getChildFile ("docs/manual.md").loadFileAsString());
    const int section = manual.indexOf ("## Beats");
    ASSERT_GE (section, 0);
    std::map<juce::String, juce::StringArray> rows;
    for (int i = section + 1; i < manual.size() && ! manual[i].startsWith ("## "); ++i)
    {
        if (! manual[i].startsWith ("| ") || manual[i].startsWith ("| Beat |") || manual[i].startsWith ("| ---"))
            continue;
        auto cells = juce::StringArray::fromTokens (manual[i].substring (2, manual[i].length() - 2), "|", "");
        cells.trim();
        rows[cells[0]] = cells;
    }
    const auto beats = readLibrary();
    EXPECT_EQ (rows.size(), beats.size());
    for (const auto& beat : beats)
    {
        const auto row = rows.find (beat.name);
        ASSERT_NE (row, rows.end()) << beat.name;
        ASSERT_EQ (row->second.size(), 4) << beat.name;
        EXPECT_EQ (row->second[1], juce::String (beat.tempo, 1).upToLastOccurrenceOf (".0", false, false)) << beat.name;
        EXPECT_EQ (row->second[2], juce::String (juce::roundToInt (beat.swing * 100.0f)) + " %") << beat.name;
        EXPECT_EQ (row->second[3], beat.about) << beat.name;
    }
}

// Four bars of each: every beat sounds, no two alike, none more than 3 dB louder (RMS) than the
// default beat, and the limiter taking at most 1 dB. The figures are printed.
TEST (BeatLibrary, EveryBeatSoundsUnlikeTheOthers)
{
    constexpr int bars = 4;
    const auto reference = play (defaultState(), bars);
    const auto beats = readLibrary();
    std::vector<Played> played;
    for (const auto& beat : beats)
        played.push_back (play (beat.state, bars));

    std::cout << "beat                    against the default beat's " << juce::String (decibels (reference.rms), 1)
              << " dBFS RMS, the limiter's deepest gain reduction\n";
    for (size_t i = 0; i < beats.size(); ++i)
    {
        const auto& p = played[i];
        std::cout << juce::String (beats[i].name).paddedRight (' ', 24)
                  << juce::String (decibels (p.rms / reference.rms), 1) << " dB   "
                  << juce::String (std::max (0.0f, -decibels (p.leastGain)), 1) << " dB\n";
        EXPECT_GT (p.rms, 0.02f) << beats[i].name;
        EXPECT_LE (decibels (p.rms / reference.rms), 3.0f) << beats[i].name;
        EXPECT_LE (-decibels (p.leastGain), 1.0f) << beats[i].name;
    }

    // Unlike: what one beat leaves over the other is at least a tenth of the louder's energy.
    for (size_t i = 0; i < beats.size(); ++i)
        for (size_t j = i + 1; j < beats.size(); ++j)
        {
            const auto n = std::min (played[i].left.size(), played[j].left.size());
            double difference = 0.0, energyI = 0.0, energyJ = 0.0;
            for (size_t k = 0; k < n; ++k)
            {
                const double a[] = { played[i].left[k], played[i].right[k] };
                const double b[] = { played[j].left[k], played[j].right[k] };
                for (int c = 0; c < 2; ++c)
                {
                    difference += (a[c] - b[c]) * (a[c] - b[c]);
                    energyI += a[c] * a[c];
                    energyJ += b[c] * b[c];
                }
            }
            EXPECT_GT (difference, 0.1 * std::max (energyI, energyJ)) << beats[i].name << " and " << beats[j].name;
        }
}

namespace
{
// What a producer hears as the groove, whatever the host's tempo: the grid, where the kick, snare
// and hat fall and with which effect, how late the swing pushes every second step, and which kit
// plays them.
struct Groove
{
    int rate = 0, steps = 0;
    float swing = 0.0f;
    int voices[3] {};
    int hits[3][greel::numSteps] {}; // 0 for none, else 1 + the step's effect
};

Groove grooveOf (const juce::MemoryBlock& state)
{
    GreelAudioProcessor machine;
    machine.setStateInformation (state.getData(), (int) state.getSize());
    const auto value = [&] (const juce::String& id) { return machine.apvts.getRawParameterValue (id)->load(); };
    Groove groove;
    groove.rate = (int) value ("rate");
    groove.steps = (int) value ("length");
    groove.swing = value ("swing");
    for (int t = 0; t < 3; ++t)
    {
        groove.voices[t] = (int) value (GreelAudioProcessor::tid ("voice", t));
        for (int s = 0; s < greel::numSteps; ++s)
            groove.hits[t][s] = machine.pattern.cell (t, s) > 0 ? 1 + machine.pattern.effect (t, s) : 0;
    }
    return groove;
}

// How far apart two grooves on one grid are: each kick, snare or hat step where they differ, each
// of those three drums with another voice, and each 0.1 of swing counts one. Another grid is
// another groove.
float grooveDistance (const Groove& a, const Groove& b)
{
    if (a.rate != b.rate || a.steps != b.steps)
        return 100.0f;
    float distance = std::abs (a.swing - b.swing) * 10.0f;
    for (int t = 0; t < 3; ++t)
    {
        distance += a.voices[t] != b.voices[t] ? 1.0f : 0.0f;
        for (int s = 0; s < greel::numSteps; ++s)
            distance += a.hits[t][s] != b.hits[t][s] ? 1.0f : 0.0f;
    }
    return distance;
}
} // namespace

// Boom bap and the old Lo-fi hip-hop, the same steps and kit a notch softer and a little more swung,
// stood 2 apart.
TEST (BeatLibrary, NoTwoBeatsAreTheSameGroove)
{
    const auto beats = readLibrary();
    std::vector<Groove> grooves;
    for (const auto& beat : beats)
        grooves.push_back (grooveOf (beat.state));
    for (size_t i = 0; i < beats.size(); ++i)
        for (size_t j = i + 1; j < beats.size(); ++j)
            EXPECT_GE (grooveDistance (grooves[i], grooves[j]), 4.0f) << beats[i].name << " and " << beats[j].name;
}
