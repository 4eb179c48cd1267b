// Reading a beat file: every setting lands in the machine, and a malformed file is refused with
// the line, the word and why, leaving the beat that was there.
#include "processor/BeatFile.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// A whole beat with settings off every default, the steps given after the hits.
const char* const sample = R"(# a comment
name    Test beat (two)
about   Kick and marks.
tempo   123.4
swing   0.25
greels  0.6
rate    1/8T
level   -3.5

#       track     voice       tune  decay  tone   level  pan
sound   kick      cr-78       +2    0.25   0.4    -6     -0.5   mute
sound   snare     909         0     0.5    0.8    0      0
sound   hat       606         -1.5  0.5    0.9    -8     0.25
sound   OPEN-HAT  LINN        0     0.75   0.9    -10    0
sound   tom       electro     -12   1      0      -30    -1
sound   clap      808         12    0      1      6      1
sound   rim       909-rim     0     0.5    0.85   0      0
sound   perc      zap         0     0.5    0.85   0      0

hits    kick      9 . . . | 5f . . . | 1 . . .
hits    rim       1d 2t 3q 4r 5f 6g 7s 8^ 9v . . .
steps   12
)";

float plain (GreelAudioProcessor& machine, const juce::String& id)
{
    auto* p = machine.apvts.getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

// A fresh machine is loaded with the beat's state bytes, so the checks test the saved state, not
// just the Beat fields.
std::unique_ptr<GreelAudioProcessor> machineOf (const greel::Beat& beat)
{
    auto machine = std::make_unique<GreelAudioProcessor>();
    machine->setStateInformation (beat.state.getData(), (int) beat.state.getSize());
    return machine;
}

// The sample with one line replaced (or, with an empty replacement, left out).
juce::String withLine (const juce::String& line, const juce::String& replacement)
{
    // The line must match a whole sample line, spacing included; EXPECT_GE flags a case that names
    // no such line. Removing a line moves the lines after it up by one.
    auto lines = juce::StringArray::fromLines (sample);
    const int at = lines.indexOf (line);
    EXPECT_GE (at, 0) << line;
    if (replacement.isEmpty())
        lines.remove (at);
    else
        lines.set (at, replacement);
    return lines.joinIntoString ("\n");
}
} // namespace

TEST (BeatFile, EverySettingLandsInTheMachine)
{
    greel::Beat beat;
    ASSERT_EQ (greel::readBeat (sample, beat), "");
    EXPECT_EQ (beat.name, "Test beat (two)");
    EXPECT_EQ (beat.about, "Kick and marks.");
    EXPECT_FLOAT_EQ (beat.tempo, 123.4f);
    EXPECT_FLOAT_EQ (beat.swing, 0.25f);
    EXPECT_FLOAT_EQ (beat.greels, 0.6f);
    // The rates are counted from 0 in the order 1/8, 1/16, 1/32, 1/8T, 1/16T, so 1/8T is 3.
    EXPECT_EQ (beat.rate, 3);
    EXPECT_EQ (beat.steps, 12);

    auto m = machineOf (beat);
    auto& machine = *m;
    // The tempo is checked to within 1e-4 because it goes through the 0-to-1 conversion and back.
    EXPECT_NEAR (plain (machine, "tempo"), 123.4f, 1e-4f);
    EXPECT_FLOAT_EQ (plain (machine, "swing"), 0.25f);
    // The beat's greels setting lands in the parameter named grow.
    EXPECT_FLOAT_EQ (plain (machine, "grow"), 0.6f);
    EXPECT_FLOAT_EQ (plain (machine, "level"), -3.5f);
    EXPECT_EQ (plain (machine, "rate"), 3.0f);
    EXPECT_EQ (plain (machine, "length"), 12.0f);

    struct Track
    {
        // t is the track in the order of the sound lines; voice is the index in that track's own
        // list, read without regard to case. For example, the snare's list 808, 909, 606, linn,
        // cr-78, electro makes cr-78 4 and LINN 3, and the perc's list ends in zap, which is 5.
        int t, voice;
        float tune, decay, tone, level, pan, mute;
    };
    const Track tracks[] = {
        { 0, 4, 2.0f, 0.25f, 0.4f, -6.0f, -0.5f, 1.0f }, { 1, 1, 0.0f, 0.5f, 0.8f, 0.0f, 0.0f, 0.0f },
        { 2, 2, -1.5f, 0.5f, 0.9f, -8.0f, 0.25f, 0.0f }, { 3, 3, 0.0f, 0.75f, 0.9f, -10.0f, 0.0f, 0.0f },
        { 4, 5, -12.0f, 1.0f, 0.0f, -30.0f, -1.0f, 0.0f }, { 5, 0, 12.0f, 0.0f, 1.0f, 6.0f, 1.0f, 0.0f },
        { 6, 1, 0.0f, 0.5f, 0.85f, 0.0f, 0.0f, 0.0f },   { 7, 5, 0.0f, 0.5f, 0.85f, 0.0f, 0.0f, 0.0f },
    };
    // Builds a per-track parameter id from a prefix and a track number.
    auto id = [] (const char* prefix, int t) { return GreelAudioProcessor::tid (prefix, t); };
    for (const auto& k : tracks)
    {
        EXPECT_EQ (plain (machine, id ("voice", k.t)), (float) k.voice) << k.t;
        EXPECT_NEAR (plain (machine, id ("tune", k.t)), k.tune, 1e-5f) << k.t;
        EXPECT_NEAR (plain (machine, id ("decay", k.t)), k.decay, 1e-5f) << k.t;
        EXPECT_NEAR (plain (machine, id ("tone", k.t)), k.tone, 1e-5f) << k.t;
        EXPECT_NEAR (plain (machine, id ("lvl", k.t)), k.level, 1e-5f) << k.t;
        EXPECT_NEAR (plain (machine, id ("pan", k.t)), k.pan, 1e-5f) << k.t;
        EXPECT_EQ (plain (machine, id ("mute", k.t)), k.mute) << k.t;
        // No beat sets solo, so every track keeps it off.
        EXPECT_EQ (plain (machine, id ("solo", k.t)), 0.0f) << k.t;
    }
    // What a beat does not say stays as a fresh machine has it.
    EXPECT_EQ (plain (machine, "run"), 0.0f);
    EXPECT_EQ (plain (machine, "sync"), 1.0f);
    EXPECT_EQ (plain (machine, "pattern"), 1.0f);

    // Loudness n is velocity round(127 n / 9); marks d t q r f g s ^ v are codes 1 to 9. Every
    // other cell is empty: the default beat a fresh machine starts with is gone.
    int cells[128] = {}, effects[128] = {};
    // Cells are laid out as track times 16 plus step, over 8 tracks. The kick row skips its bars:
    // 9 on step 0 gives round(127) = 127, 5f on step 4 gives round(70.6) = 71 with f as code 5,
    // and 1 on step 8 gives round(14.1) = 14. The rim is track 6, so its cells start at 96.
    cells[0] = 127;
    cells[4] = 71;
    effects[4] = 5;
    cells[8] = 14;
    const int velocities[] = { 14, 28, 42, 56, 71, 85, 99, 113, 127 };
    for (int s = 0; s < 9; ++s)
    {
        cells[6 * 16 + s] = velocities[s];
        effects[6 * 16 + s] = s + 1;
    }
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ (machine.pattern.cells[i].load(), cells[i]) << i;
        EXPECT_EQ (machine.pattern.effects[i].load(), effects[i]) << i;
    }
}

TEST (BeatFile, RefusesAMalformedFileNamingTheLineTheWordAndWhy)
{
    struct Case
    {
        const char* line;
        const char* replacement;
        const char* problem;
    };
    const Case cases[] = {
        { "tempo   123.4", "tempi 90", "line 4, 'tempi': not a setting (name, about, tempo, swing, greels, rate, steps, level, sound, hits)" },
        { "swing   0.25", "tempo 91", "line 5, 'tempo': said before, on line 4" },
        { "tempo   123.4", "tempo 300", "line 4, '300': tempo goes from 40 to 220" },
        { "tempo   123.4", "tempo 92.35", "line 4, '92.35': tempo goes in steps of 0.1" },
        { "tempo   123.4", "tempo fast", "line 4, 'fast': not a number" },
        { "tempo   123.4", "tempo 1,5", "line 4, '1,5': not a number" },
        { "tempo   123.4", "tempo nan", "line 4, 'nan': not a number" },
        { "tempo   123.4", "tempo 90 91", "line 4, '91': tempo takes one word" },
        { "tempo   123.4", "tempo", "line 4, 'tempo': tempo takes one word" },
        { "swing   0.25", "swing 1.5", "line 5, '1.5': swing goes from 0 to 1" },
        { "greels  0.6", "greels -0.1", "line 6, '-0.1': greels goes from 0 to 1" },
        { "level   -3.5", "level 7", "line 8, '7': level goes from -24 to 6" },
        { "rate    1/8T", "rate 1/12", "line 7, '1/12': the rate is 1/8, 1/16, 1/32, 1/8T or 1/16T" },
        { "steps   12", "steps 12.5", "line 22, '12.5': steps is a whole number from 4 to 16" },
        { "steps   12", "steps 17", "line 22, '17': steps is a whole number from 4 to 16" },
        { "name    Test beat (two)", "name Test/beat", "line 2, 'Test/beat': a name has letters, digits, spaces and - ' & . , ( ) + only" },
        { "name    Test beat (two)", "name", "line 2, 'name': needs the beat's name" },
        { "about   Kick and marks.", "about", "line 3, 'about': needs a line on what to listen for" },
        { "sound   snare     909         0     0.5    0.8    0      0", "sound drum 909 0 0.5 0.8 0 0",
          "line 12, 'drum': not a track (kick, snare, hat, open-hat, tom, clap, rim, perc)" },
        { "sound   snare     909         0     0.5    0.8    0      0", "sound snare conga 0 0.5 0.8 0 0",
          "line 12, 'conga': the snare's voices are 808, 909, 606, linn, cr-78, electro" },
        { "sound   perc      zap         0     0.5    0.85   0      0", "sound perc your-sound 0 0.5 0.85 0 0",
          "line 18, 'your-sound': the perc's voices are blip, conga, shaker, tambourine, bongo, zap" },
        { "sound   snare     909         0     0.5    0.8    0      0", "sound snare 909 0 0.5 0.8 0",
          "line 12, 'sound': needs a track, a voice, tune, decay, tone, level and pan" },
        { "sound   snare     909         0     0.5    0.8    0      0", "sound snare 909 13 0.5 0.8 0 0",
          "line 12, '13': tune goes from -12 to 12" },
        { "sound   snare     909         0     0.5    0.8    0      0", "sound snare 909 0 0.5 0.8 -31 0",
          "line 12, '-31': level goes from -30 to 6" },
        { "sound   snare     909         0     0.5    0.8    0      0", "sound snare 909 0 0.5 0.8 0 0 loud",
          "line 12, 'loud': only 'mute' may follow the pan" },
        { "sound   snare     909         0     0.5    0.8    0      0", "sound kick 909 0 0.5 0.8 0 0",
          "line 12, 'kick': said before, on line 11" },
        { "sound   tom       electro     -12   1      0      -30    -1", "", "no 'sound' line for the tom" },
        { "tempo   123.4", "", "no 'tempo' line" },
        { "hits    kick      9 . . . | 5f . . . | 1 . . .", "hits kick 9 . . . 5 . . . 1 . .",
          "line 20, 'kick': 11 cells for 12 steps" },
        { "hits    kick      9 . . . | 5f . . . | 1 . . .", "hits kick 9 . . . x . . . 1 . . .",
          "line 20, 'x': a cell is '.' or a loudness 1 to 9, maybe with an effect mark (d t q r f g s ^ v)" },
        { "hits    kick      9 . . . | 5f . . . | 1 . . .", "hits kick 0 . . . 5 . . . 1 . . .",
          "line 20, '0': a cell is '.' or a loudness 1 to 9, maybe with an effect mark (d t q r f g s ^ v)" },
        { "hits    kick      9 . . . | 5f . . . | 1 . . .", "hits kick 5z . . . 5 . . . 1 . . .",
          "line 20, '5z': a cell is '.' or a loudness 1 to 9, maybe with an effect mark (d t q r f g s ^ v)" },
        { "hits    rim       1d 2t 3q 4r 5f 6g 7s 8^ 9v . . .", "hits kick 9 . . . 5 . . . 1 . . .",
          "line 21, 'kick': said before, on line 20" },
    };
    for (const auto& c : cases)
    {
        greel::Beat beat;
        // The "kept" name and state act as a marker: a refused file must leave the Beat exactly as
        // it was given.
        beat.name = "kept";
        beat.state.append ("kept", 4);
        // The replacement labels any failure, since several cases replace the same line.
        EXPECT_EQ (greel::readBeat (withLine (c.line, c.replacement), beat), juce::String (c.problem)) << c.replacement;
        EXPECT_EQ (beat.name, "kept");
        EXPECT_EQ (beat.state, juce::MemoryBlock ("kept", 4));
    }
}

TEST (BeatFile, NameIsFoundWithoutReadingTheRest)
{
    // Only the name is sought. A commented name is skipped, the key is read in any case and may be
    // indented, inner spaces are kept and trailing ones trimmed, and a bad tempo after it does not
    // matter. A text with no name line gives an empty name.
    EXPECT_EQ (greel::beatNameOf (sample), "Test beat (two)");
    EXPECT_EQ (greel::beatNameOf ("# name Not this\n  NAME   Spaced  out \ntempo x"), "Spaced  out");
    EXPECT_EQ (greel::beatNameOf ("tempo 90\n"), "");
}
