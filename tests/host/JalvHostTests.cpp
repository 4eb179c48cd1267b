// The machine in jalv 1.6.6 (Debian), the reference LV2 host, on a private JACK server whose
// transport rolls at 120 bpm: a parameter set on jalv's command line and a preset chosen on its
// console change the sound, and jalv's generic UI is told the machine's real values.
//
// jalv's console hands its controls' messages to the plug-in only when started with -s (it
// reads them from its UI's queue only when it has a UI, and -s makes it want one); without -s a
// -c value is printed and never sent. The console never shows what the plug-in tells its UI, so
// its `controls` list stays at 0 whatever the plug-in says: the generic UI of jalv.gtk3 is where
// the told values are seen.
#include "JalvSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

namespace
{
const std::string uri = "https://pellmore.audio/plugins/qv-greel";
const std::string trap = uri + "/beats/trap";

// jalv's console, its dump (-d) line by line, so that the session sees when it runs the plug-in.
std::vector<std::string> jalv (std::vector<std::string> options)
{
    options.insert (options.begin(), { "stdbuf", "-oL", "jalv", "-s", "-d" });
    options.push_back (uri);
    return options;
}

// Every track muted on jalv's command line.
std::vector<std::string> jalvWithEveryTrackMuted()
{
    std::vector<std::string> command;
    for (int t = 0; t < 8; ++t)
        command.insert (command.end(), { "-c", "qv_greel_mute" + std::to_string (t) + "=1" });
    return jalv (command);
}

float loudest (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (auto s : samples)
        peak = std::max (peak, std::abs (s));
    return peak;
}

// Two seconds of the plug-in's output, taken again (up to three times) while silent: on a loaded
// machine jalv's process has been seen to stall for seconds after its first cycle (the next
// position it tells jumps by as much), and JACK plays silence for it meanwhile.
std::vector<float> soundingTake (JalvSession& session)
{
    std::vector<float> take;
    for (int i = 0; i < 3 && loudest (take) == 0.0f; ++i)
        take = session.record (2.0);
    return take;
}

// Until jalv has told the plug-in that the transport rolls (it tells a change only).
bool rolling (JalvSession& session)
{
    for (int i = 0; i < 400; ++i)
    {
        if (session.output().contains ("time:speed \"1.0\""))
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return false;
}

// Runs what a test does with a session; a session whose host died by itself (or never came up
// because it died) is run afresh, up to three times. Returns the session's takes.
struct Takes
{
    std::vector<std::vector<float>> recordings;
    juce::String output, problem, server;
    int connections = 0;
};

Takes withHost (const std::vector<std::string>& command, const std::function<void (JalvSession&, Takes&)>& play)
{
    Takes takes;
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        JalvSession session (command);
        takes = {};
        if (session.ready())
            play (session, takes);
        takes.output = session.output();
        takes.server = session.serverLog();
        takes.connections = session.connections();
        takes.problem = session.problem;
        if (! session.hostEnded())
            return takes;
        std::cout << "the host ended by itself (attempt " << attempt << "):\n" << takes.output << "\n";
    }
    takes.problem = "the host ended by itself three times";
    return takes;
}

// The last value the plug-in told jalv's UI of each parameter, from jalv's dump (-d).
std::map<juce::String, float> toldToTheUi (const juce::String& dump)
{
    std::map<juce::String, float> told;
    bool fromPlugin = false;
    juce::String property;
    for (const auto& line : juce::StringArray::fromLines (dump))
    {
        if (line.startsWith ("## "))
            fromPlugin = line.startsWith ("## Plugin => UI");
        else if (fromPlugin && line.contains ("patch:property <"))
            property = line.fromLastOccurrenceOf (":", false, false).upToFirstOccurrenceOf (">", false, false);
        else if (fromPlugin && line.contains ("patch:value \"") && property.isNotEmpty())
            told[property] = line.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false).getFloatValue();
    }
    return told;
}
} // namespace

// The default beat sounds on the rolling transport; with every track muted by -c it is silent.
TEST (JalvHost, ParametersSetWithDashCChangeTheSound)
{
    const auto plain = withHost (jalv ({}), [] (JalvSession& session, Takes& takes) {
        if (rolling (session))
            takes.recordings.push_back (soundingTake (session));
    });
    ASSERT_EQ (plain.problem, "");
    ASSERT_EQ (plain.recordings.size(), 1u);
    EXPECT_EQ (plain.recordings[0].size(), 96000u);
    EXPECT_GT (loudest (plain.recordings[0]), 0.1f) << plain.output << plain.server << "connections: " << plain.connections;

    const auto muted = withHost (jalvWithEveryTrackMuted(), [] (JalvSession& session, Takes& takes) {
        if (rolling (session))
            takes.recordings.push_back (session.record (2.0));
    });
    ASSERT_EQ (muted.problem, "");
    ASSERT_EQ (muted.recordings.size(), 1u);
    EXPECT_EQ (muted.recordings[0].size(), 96000u);
    EXPECT_EQ (loudest (muted.recordings[0]), 0.0f);
}

// The machine muted by -c; the Trap preset chosen on jalv's console brings its whole state,
// every track unmuted, and the beat sounds.
TEST (JalvHost, APresetChosenOnTheConsoleChangesTheMachine)
{
    const auto takes = withHost (jalvWithEveryTrackMuted(), [] (JalvSession& session, Takes& t) {
        if (! rolling (session))
            return;
        t.recordings.push_back (session.record (1.0));
        session.type ("preset " + trap);
        t.recordings.push_back (soundingTake (session));
    });
    ASSERT_EQ (takes.problem, "");
    ASSERT_EQ (takes.recordings.size(), 2u);
    EXPECT_EQ (loudest (takes.recordings[0]), 0.0f);
    EXPECT_GT (loudest (takes.recordings[1]), 0.1f) << takes.output << takes.server;
    EXPECT_FALSE (takes.output.contains ("error")) << takes.output;
}

// jalv.gtk3's generic UI under a virtual display, started with a preset and a value of its own:
// the plug-in tells it every value, the preset's and the one set.
TEST (JalvHost, TheGenericUiIsToldTheMachinesValues)
{
    // jalv.gtk3 prints its dump as its UI takes the messages in, a batch at each update (line by
    // line, so that the file shows it at once): the session waits until every value has come.
    const auto takes = withHost ({ "xvfb-run", "-a", "stdbuf", "-oL", "jalv.gtk3", "-g", "-d", "-p", trap, "-c", "qv_greel_swing=0.5", uri },
                                 [] (JalvSession& session, Takes&) {
                                     for (int i = 0; i < 400; ++i)
                                     {
                                         auto told = toldToTheUi (session.output());
                                         if (told.size() == 73 && told["swing"] == 0.5f)
                                             return;
                                         std::this_thread::sleep_for (std::chrono::milliseconds (50));
                                     }
                                 });
    ASSERT_EQ (takes.problem, "");
    const auto told = toldToTheUi (takes.output);
    EXPECT_EQ (told.size(), 73u);
    // From beats/trap.beat: 140 bpm, the kick tuned -4.5 at -4 dB, the open hat at +1 dB.
    EXPECT_EQ (told.at ("tempo"), 140.0f);
    EXPECT_EQ (told.at ("tune0"), -4.5f);
    EXPECT_EQ (told.at ("lvl0"), -4.0f);
    EXPECT_EQ (told.at ("lvl3"), 1.0f);
    EXPECT_EQ (told.at ("swing"), 0.5f);
}
