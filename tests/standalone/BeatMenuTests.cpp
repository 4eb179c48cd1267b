// The library's beats in the program's Options menu, chosen as a musician chooses one while the
// program plays in a JACK studio with the transport rolling: the beat is heard, and the program
// keeps exactly the machine its beat file makes; a menu closed without a choice changes nothing.
#include "MachineSetup.h"
#include "StandaloneRig.h"
#include "tests/support/SourceBeats.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace greel::test
{
namespace
{
class Beats : public StandaloneTest
{
};

TEST_F (Beats, ABeatChosenFromTheMenuPlaysAndIsTheMachineItsFileMakes)
{
    // Listed by name, whatever their files are called.
    auto beats = sourceBeats();
    ASSERT_GE (beats.size(), 24u);
    std::sort (beats.begin(), beats.end(),
               [] (const SourceBeat& a, const SourceBeat& b) { return a.beat.name.toLowerCase() < b.beat.name.toLowerCase(); });

    // Kept from last time: a machine with nothing planted, silent while the transport rolls.
    GreelAudioProcessor empty;
    clearPattern (empty);
    const auto kept = stateOf (empty);

    startJack();
    // The first, a middle and the last beat of the menu; -1 closes the menu without a choice.
    for (const int index : { 0, (int) beats.size() / 2, (int) beats.size() - 1, -1 })
    {
        SCOPED_TRACE (index < 0 ? juce::String ("no choice") : beats[(size_t) index].beat.name);
        keepMachine (kept);
        startProgram ({});
        JackProbe probe (20 * rate, {});
        ASSERT_TRUE (probe.ok());
        ASSERT_NO_FATAL_FAILURE (expectPorts (probe));
        ASSERT_NO_FATAL_FAILURE (connect (probe, false));
        probe.startTransport();
        ASSERT_TRUE (windowShown ("^QV Greel$", 10000));

        // Options: Audio/MIDI Settings, Save, Load, then Beats, whose first beat Right opens on.
        const juce::String beatsMenu = "Down Down Down Down Right";
        if (index < 0)
        {
            EXPECT_TRUE (inOptionsMenu (beatsMenu + " && sleep 0.3 && xdotool key Escape Escape && sleep 0.3"));
            quitsCleanly();
            EXPECT_EQ (keptMachine(), kept);
            continue;
        }
        juce::String keys = beatsMenu;
        for (int i = 0; i < index; ++i)
            keys << " Down";
        EXPECT_TRUE (inOptionsMenu (keys + " Return"));
        // The beat is loaded once it is heard.
        const auto heard = [&]
        {
            const auto sound = probe.loudness();
            return std::any_of (sound.begin(), sound.end(), [] (float level) { return level > 1.0e-3f; });
        };
        EXPECT_TRUE (within (10000, heard)) << log ("program.log");
        quitsCleanly();
        EXPECT_EQ (keptMachine(), beats[(size_t) index].beat.state);
    }
}
} // namespace
} // namespace greel::test
