// The standalone program as a Linux instrument: under a private JACK server with its dummy
// backend it shows its ports, plays the default beat on its own clock and plays MIDI notes
// at the frames they arrive; with no server it still opens its window and quits cleanly.
#include "StandaloneRig.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace greel::test
{
namespace
{
// Frames where the sound jumps to more than twice anything in the 1024 frames before, not
// counting the last 128 (an attack takes a few frames to rise); a drum's ringing makes no
// new onset for 2048 frames.
std::vector<int> onsets (const std::vector<float>& sound)
{
    std::vector<int> found;
    for (int i = 1024; i < (int) sound.size(); ++i)
    {
        const float now = std::abs (sound[(size_t) i]);
        if (now < 0.3f || (! found.empty() && i - found.back() <= 2048))
            continue;
        float before = 0.0f;
        for (int j = i - 1024; j < i - 128; ++j)
            before = std::max (before, std::abs (sound[(size_t) j]));
        if (now > 2.0f * before)
            found.push_back (i);
    }
    return found;
}

// The longest run of onsets each within 16 frames of where the spacing puts it after the one
// before: how many beats in a row were heard at that spacing.
int beatsInARow (const std::vector<int>& found, int spacing)
{
    const auto near = [&] (int frame)
    {
        for (int onset : found)
            if (std::abs (onset - frame) <= 16)
                return true;
        return false;
    };
    int best = 0;
    for (int first : found)
    {
        int beats = 0;
        while (near (first + (beats + 1) * spacing))
            ++beats;
        best = std::max (best, beats);
    }
    return best;
}

int firstAbove (const std::vector<float>& sound, int from, float level)
{
    for (int i = from; i < (int) sound.size(); ++i)
        if (std::abs (sound[(size_t) i]) > level)
            return i;
    return -1;
}

float peak (const std::vector<float>& sound, int from, int to)
{
    float most = 0.0f;
    for (int i = std::max (0, from); i < std::min (to, (int) sound.size()); ++i)
        most = std::max (most, std::abs (sound[(size_t) i]));
    return most;
}

TEST_F (StandaloneTest, UnderJackPlaysTheDefaultBeatWithRunOnAndKeepsItsMachine)
{
    startJack();
    // A saved machine with run on, opened the way a musician opens one: as the argument.
    GreelAudioProcessor machine;
    machine.apvts.getParameter ("run")->setValueNotifyingHost (1.0f);
    const auto machineFile = writeMachine ("running.state", machine);
    startProgram ({ machineFile.getFullPathName().toStdString() });

    const int seconds = 3;
    JackProbe probe (seconds * rate + rate / 2, {});
    ASSERT_TRUE (probe.ok());
    expectPorts (probe);
    listen (probe, false);

    // 100 bpm, the default tempo: a kick every 0.6 s, 28800 frames at 48 kHz.
    const auto sound = probe.mix();
    const int beat = 60 * rate / 100;
    EXPECT_GE (beatsInARow (onsets (sound), beat), 4);
    // Not just any pulse: no onsets line up at a spacing a wrong sample rate would give.
    EXPECT_LT (beatsInARow (onsets (sound), 60 * 44100 / 100), 4);

    quitsCleanly();
    // The machine, still running, waits in the settings file under the XDG folder.
    const auto saved = keptMachine();
    GreelAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.apvts.getRawParameterValue ("run")->load(), 1.0f);
}

TEST_F (StandaloneTest, UnderJackPlaysMidiNotesAtTheFramesTheyArrive)
{
    startJack();
    startProgram ({});   // a fresh machine: run off, so only the notes sound

    // Two rim shots (note 42, track 6) half a second apart, at different frames within their
    // cycles of 256, the first well after the ports are connected.
    const int first = rate / 2 + 202, second = first + rate / 2 + 50;
    JackProbe probe (rate + rate / 2, { { first, 42 }, { second, 42 } });
    ASSERT_TRUE (probe.ok());
    expectPorts (probe);
    listen (probe, true);

    const auto sound = probe.mix();
    EXPECT_EQ (peak (sound, 0, first), 0.0f);
    const float level = 1.0e-3f;
    const int heardFirst = firstAbove (sound, first, level);
    ASSERT_GE (heardFirst, first);
    EXPECT_LT (heardFirst - first, 2048);
    ASSERT_LT (peak (sound, second - 256, second), level);
    const int heardSecond = firstAbove (sound, second, level);
    EXPECT_NEAR (heardSecond - heardFirst, second - first, 1);

    quitsCleanly();
}

TEST_F (StandaloneTest, WithoutJackShowsItsWindowAndQuitsCleanly)
{
    startProgram ({});
    EXPECT_TRUE (windowShown ("^QV Greel$", 10000)) << log ("program.log");
    quitsCleanly();
}

} // namespace
} // namespace greel::test
