// The standalone program as a Linux instrument: under a private JACK server with its dummy
// backend it shows its ports, plays the default beat on its own clock and plays MIDI notes
// at the frames they arrive; with no server it still opens its window and quits cleanly.
#include "StandaloneRig.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace greel::test
{
namespace
{
constexpr int rate = 48000;

class Standalone : public ::testing::Test
{
protected:
    juce::File folder = juce::File::createTempFile ("greel-standalone");
    std::string server = "greel-test-" + std::to_string (getpid()) + "-"
                         + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::unique_ptr<Child> jackd;
    std::unique_ptr<Child> program;

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        // The program keeps its settings here, and talks to no JACK server but the test's own.
        setenv ("XDG_CONFIG_HOME", folder.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        setenv ("JACK_DEFAULT_SERVER", server.c_str(), 1);
        // Waiting for the server means being refused by it a few times first.
        jack_set_error_function ([] (const char*) {});
        jack_set_info_function ([] (const char*) {});
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs an X display (run under xvfb-run)";
    }

    void TearDown() override
    {
        program.reset();
        if (jackd != nullptr)
            jackd->stop (SIGTERM, 5000);
        jackd.reset();
        folder.deleteRecursively();
    }

    juce::String log (const char* name) const { return folder.getChildFile (name).loadFileAsString(); }

    void startJack()
    {
        const auto path = onPath ("jackd");
        ASSERT_FALSE (path.empty()) << "jackd is not installed (Debian package jackd2)";
        // Synchronous mode: the dummy driver waits for every client, so a busy test machine
        // delays cycles instead of dropping them, and frame counts stay exact.
        jackd = std::make_unique<Child> (std::vector<std::string> { path, "-S", "-n", server, "-d", "dummy", "-r", std::to_string (rate), "-p", "256" },
                                         folder.getChildFile ("jackd.log"));
        const bool up = within (10000, []
        {
            auto* client = jack_client_open ("greel-wait", JackNoStartServer, nullptr);
            if (client != nullptr)
                jack_client_close (client);
            return client != nullptr;
        });
        ASSERT_TRUE (up) << log ("jackd.log");
    }

    void startProgram (std::vector<std::string> arguments)
    {
        arguments.insert (arguments.begin(), GREEL_STANDALONE);
        program = std::make_unique<Child> (arguments, folder.getChildFile ("program.log"));
        ASSERT_TRUE (program->started());
    }

    // Waits for the program's ports and checks their names, kinds and directions.
    void expectPorts (const JackProbe& probe)
    {
        const std::vector<std::string> outputs { "QV Greel:left", "QV Greel:right" };
        const std::vector<std::string> midi { "QV Greel:midi_in" };
        ASSERT_TRUE (within (10000, [&] { return probe.ports ("^QV Greel:", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput) == midi; }))
            << log ("program.log");
        EXPECT_EQ (probe.ports ("^QV Greel:", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput), outputs);
        EXPECT_TRUE (probe.ports ("^QV Greel:", nullptr, 0).size() == 3);
    }

    void listen (JackProbe& probe, bool sendMidi)
    {
        ASSERT_TRUE (probe.activate());
        ASSERT_TRUE (probe.connect ("QV Greel:left", probe.inputName (0)));
        ASSERT_TRUE (probe.connect ("QV Greel:right", probe.inputName (1)));
        if (sendMidi)
            ASSERT_TRUE (probe.connect (probe.midiName(), "QV Greel:midi_in"));
        ASSERT_TRUE (within (10000, [&] { return probe.done(); }));
    }

    void quitsCleanly()
    {
        EXPECT_EQ (program->stop (SIGINT, 10000), 0) << log ("program.log");
    }
};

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

TEST_F (Standalone, UnderJackPlaysTheDefaultBeatWithRunOnAndKeepsItsMachine)
{
    startJack();
    // A saved machine with run on, opened the way a musician opens one: as the argument.
    const auto machineFile = folder.getChildFile ("running.state");
    {
        GreelAudioProcessor machine;
        machine.apvts.getParameter ("run")->setValueNotifyingHost (1.0f);
        juce::MemoryBlock state;
        machine.getStateInformation (state);
        ASSERT_TRUE (machineFile.replaceWithData (state.getData(), state.getSize()));
    }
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
    const auto settings = juce::XmlDocument::parse (folder.getChildFile ("config/Tollbrook/QV Greel.settings"));
    ASSERT_NE (settings, nullptr);
    juce::MemoryBlock saved;
    for (auto* value : settings->getChildIterator())
        if (value->getStringAttribute ("name") == "machine")
            saved.fromBase64Encoding (value->getStringAttribute ("val"));
    GreelAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.apvts.getRawParameterValue ("run")->load(), 1.0f);
}

TEST_F (Standalone, UnderJackPlaysMidiNotesAtTheFramesTheyArrive)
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

TEST_F (Standalone, WithoutJackShowsItsWindowAndQuitsCleanly)
{
    const auto xdotool = onPath ("xdotool");
    ASSERT_FALSE (xdotool.empty()) << "xdotool is not installed";
    startProgram ({});

    const bool shown = within (10000, [&]
    {
        juce::ChildProcess search;
        return search.start (juce::StringArray { xdotool, "search", "--onlyvisible", "--name", "^QV Greel$" })
               && search.waitForProcessToFinish (5000) && search.getExitCode() == 0;
    });
    EXPECT_TRUE (shown) << log ("program.log");
    quitsCleanly();
}
} // namespace
} // namespace greel::test
