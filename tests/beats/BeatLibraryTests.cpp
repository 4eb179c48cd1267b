// The library as every program carries it: each beat of beats/ built in, read, played on the
// machine's own clock, sounding, unlike every other, and no louder than the default beat allows.
#include "processor/BeatFile.h"
#include "processor/BuiltInBeats.h"
#include "processor/PluginProcessor.h"
#include "pattern/StepEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <set>

namespace
{
const juce::File sourceDir (GREEL_SOURCE_DIR);

struct Played
{
    std::vector<float> left, right;
    float leastGain = 1.0f; // the limiter's gain at its lowest
    float rms = 0.0f;
};

// Plays a machine state on its own clock for a number of bars at 44.1 kHz, in short blocks so
// that the limiter's gain is seen at nearly every moment.
Played play (const juce::MemoryBlock& state, int bars)
{
    GreelAudioProcessor machine;
    machine.setStateInformation (state.getData(), (int) state.getSize());
    for (const char* id : { "run", "sync" })
    {
        auto* p = machine.apvts.getParameter (id);
        p->setValueNotifyingHost (juce::String (id) == "run" ? 1.0f : 0.0f);
    }
    const double tempo = machine.apvts.getRawParameterValue ("tempo")->load();
    const int length = (int) machine.apvts.getRawParameterValue ("length")->load();
    const double stepBeats = greel::rateBeats[(int) machine.apvts.getRawParameterValue ("rate")->load()];
    const auto wanted = (size_t) std::llround (bars * length * stepBeats * 60.0 / tempo * 44100.0);

    constexpr int block = 32;
    machine.prepareToPlay (44100.0, block);
    Played out;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    while (out.left.size() < wanted)
    {
        machine.processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
        out.leastGain = std::min (out.leastGain, machine.limiter.gain);
    }
    double sum = 0.0;
    for (size_t i = 0; i < out.left.size(); ++i)
        sum += 0.5 * ((double) out.left[i] * out.left[i] + (double) out.right[i] * out.right[i]);
    out.rms = (float) std::sqrt (sum / (double) out.left.size());
    return out;
}

juce::MemoryBlock defaultState()
{
    GreelAudioProcessor machine;
    juce::MemoryBlock state;
    machine.getStateInformation (state);
    return state;
}

std::vector<greel::Beat> readLibrary()
{
    std::vector<greel::Beat> beats;
    for (const auto& source : greel::builtInBeats())
    {
        greel::Beat beat;
        const auto problem = greel::readBeat (source.text, beat);
        EXPECT_EQ (problem, "") << source.file;
        beats.push_back (beat);
    }
    return beats;
}

float decibels (float ratio) { return 20.0f * std::log10 (ratio); }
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
// default beat, none driving the limiter more than 3 dB down. The figures are printed.
TEST (BeatLibrary, EveryBeatSoundsUnlikeTheOthersAndWithinTheDefaultsLoudness)
{
    constexpr int bars = 4;
    const auto reference = play (defaultState(), bars);
    const auto beats = readLibrary();
    std::vector<Played> played;
    for (const auto& beat : beats)
        played.push_back (play (beat.state, bars));

    std::cout << "beat                    RMS against the default beat's " << juce::String (decibels (reference.rms), 1)
              << " dBFS, the limiter's deepest gain reduction\n";
    for (size_t i = 0; i < beats.size(); ++i)
    {
        const auto& p = played[i];
        std::cout << juce::String (beats[i].name).paddedRight (' ', 24) << juce::String (decibels (p.rms / reference.rms), 1)
                  << " dB   " << juce::String (std::max (0.0f, -decibels (p.leastGain)), 1) << " dB\n";
        EXPECT_GT (p.rms, 0.02f) << beats[i].name;
        EXPECT_LE (decibels (p.rms / reference.rms), 3.0f) << beats[i].name;
        EXPECT_LE (-decibels (p.leastGain), 3.0f) << beats[i].name;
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
