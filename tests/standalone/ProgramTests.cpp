// The program as a musician starts it: a wrong machine file on the command line costs nothing,
// JACK is joined at every start unless the user picked another kind of device, no device at all
// is said out loud, and the space bar starts and stops the machine's own clock.
#include "MachineSetup.h"
#include "StandaloneRig.h"

#include <gtest/gtest.h>

namespace greel::test
{
namespace
{
class Program : public StandaloneTest
{
};

// The same with a JACK server of the test's own.
class Devices : public StandaloneTest
{
};

// Loads the state into a fresh processor and reads its run parameter; a value above one half
// counts as on, so a stored 0 or 1 reads as false or true.
bool runIsOn (const juce::MemoryBlock& state)
{
    GreelAudioProcessor machine;
    machine.setStateInformation (state.getData(), (int) state.getSize());
    return machine.apvts.getRawParameterValue ("run")->load() > 0.5f;
}

// Each case starts the program with the same kept machine and one file argument. The good file
// must replace that machine. Any other file must leave it untouched and raise a window and a log
// line that name the problem.
TEST_F (Program, AFileThatIsNoMachineIsRefusedAndTheKeptMachineStays)
{
    // The machine kept from last time: a lone snare at 140 bpm.
    GreelAudioProcessor kept;
    clearPattern (kept);
    kept.pattern.setCell (1, 4, 99);
    set (kept, "tempo", 140.0f);
    const auto keptState = stateOf (kept);

    GreelAudioProcessor other;
    set (other, "tempo", 90.0f);
    const auto good = writeMachine ("other.greel", other);
    const auto truncated = folder.getChildFile ("truncated.greel");
    const auto whole = stateOf (other);
    // The first half of a valid saved state, so the file exists but cannot be read as a machine.
    ASSERT_TRUE (truncated.replaceWithData (whole.getData(), whole.getSize() / 2));
    const auto text = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("a text file, not a machine\n"));

    struct Case
    {
        juce::File file;
        const char* problem; // nullptr: opened
    };
    // The first four cases name the problem the log must give; the last one opens.
    const Case cases[] = {
        { folder.getChildFile ("typo.greel"), "there is no such file" },
        { text, "it is not a saved QV Greel machine" },
        { truncated, "it is not a saved QV Greel machine" },
        { folder, "it is a folder" },
        { good, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        // Quitting saves the open machine into the settings, and the good case leaves a different
        // one there, so every case restores the same starting state first.
        keepMachine (keptState);
        // The log is opened for appending, so it is deleted here to keep each case's checks to its
        // own run.
        folder.getChildFile ("program.log").deleteFile();
        startProgram ({ c.file.getFullPathName().toStdString() });
        ASSERT_TRUE (windowShown ("^QV Greel$", 10000)) << log ("program.log");
        // The refusal is also shown as a window titled with the file's name.
        if (c.problem != nullptr)
            EXPECT_TRUE (windowShown ("^Cannot open " + c.file.getFileName().toStdString() + "$", 10000));
        quitsCleanly();

        const auto said = log ("program.log");
        // No device here at all: the program says so, and works on.
        EXPECT_TRUE (said.contains ("Nothing can be heard. No JACK server is running, and no other audio device was found.")) << said;
        if (c.problem != nullptr)
        {
            EXPECT_TRUE (said.contains ("\"" + c.file.getFullPathName() + "\": " + c.problem + ". The machine kept from last time is open instead."))
                << said;
            EXPECT_EQ (keptMachine(), keptState) << "the kept machine is byte for byte as it was";
        }
        else
        {
            EXPECT_FALSE (said.contains ("Cannot open")) << said;
            // The kept machine is now exactly the state that was written to the good file.
            EXPECT_EQ (keptMachine(), whole) << "the file's machine is kept now";
        }
    }
}

TEST_F (Devices, AFallbackToAlsaIsNotRememberedSoTheNextStartJoinsJack)
{
    // No JACK server runs yet, so the first start can only fall back to the null ALSA device.
    giveAlsaANullDevice();
    startProgram ({});
    ASSERT_TRUE (windowShown ("^QV Greel$", 10000));
    quitsCleanly();
    EXPECT_FALSE (log ("program.log").contains ("Nothing can be heard")) << "it played through ALSA";
    EXPECT_TRUE (savedSetting ("audioSetup").contains ("deviceType=\"ALSA\""));
    // An empty value means the setting is absent: the fallback was recorded as the device setup,
    // but not as a chosen type.
    EXPECT_EQ (savedSetting ("audioType"), juce::String()) << "no choice of the user's was made";

    startJack();
    startProgram ({});
    // A probe of 4800 frames at 48 kHz with no notes, used here only to look at the program's
    // ports.
    JackProbe probe (rate / 10, {});
    ASSERT_TRUE (probe.ok());
    expectPorts (probe);
    quitsCleanly();
}

TEST_F (Devices, ADeviceTypeTheUserPickedIsKeptWhileJackRuns)
{
    giveAlsaANullDevice();
    GreelAudioProcessor fresh;
    // The extra value stands for a device type the user chose, written next to a fresh machine.
    keepMachine (stateOf (fresh), "  <VALUE name=\"audioType\" val=\"ALSA\"/>\n");
    startJack();
    startProgram ({});
    // The window shows once the device is open.
    ASSERT_TRUE (windowShown ("^QV Greel$", 10000));
    JackProbe probe (rate / 10, {});
    ASSERT_TRUE (probe.ok());
    // No port under the program's name at all: it stayed on ALSA and did not join JACK.
    EXPECT_TRUE (probe.ports ("^QV Greel:", nullptr, 0).empty());
    quitsCleanly();
    EXPECT_FALSE (log ("program.log").contains ("Nothing can be heard"));
    EXPECT_TRUE (savedSetting ("audioSetup").contains ("deviceType=\"ALSA\""));
}

TEST_F (Program, SaveProposesAGreelBeatFile)
{
    const auto home = folder.getChildFile ("home");
    ASSERT_TRUE (home.getChildFile ("Documents").createDirectory());
    const auto oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    // The child takes the environment as it is at spawn, so HOME points at the temporary home only
    // for the program, and is restored right after for the rest of the test.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    startProgram ({});
    setenv ("HOME", oldHome.toRawUTF8(), 1);
    ASSERT_TRUE (windowShown ("^QV Greel$", 10000));

    // Options' second item, and the proposal as it is.
    EXPECT_TRUE (inOptionsMenu ("Down Down Return"));
    ASSERT_TRUE (windowShown ("^Save current state$", 10000));
    // Return accepts the proposed name and folder unchanged.
    EXPECT_TRUE (xdotool ("sleep 0.3 && xdotool key Return"));
    const auto saved = home.getChildFile ("Documents/Greel beat.greel");
    EXPECT_TRUE (within (10000, [&] { return saved.existsAsFile(); }));
    quitsCleanly();

    juce::MemoryBlock written;
    ASSERT_TRUE (saved.loadFileAsData (written));
    // The file written by Save holds the same state the program keeps in its settings.
    EXPECT_EQ (written, keptMachine());
}

TEST_F (Program, TheSpaceBarStartsAndStopsTheMachinesClock)
{
    // Starting from a stopped machine, one press must leave the clock running and two presses must
    // leave it stopped.
    for (int presses : { 1, 2 })
    {
        SCOPED_TRACE (presses);
        GreelAudioProcessor stopped;
        keepMachine (stateOf (stopped));
        startProgram ({});
        ASSERT_TRUE (windowShown ("^QV Greel$", 10000));
        // The window is focused first so that the key presses reach it.
        auto script = focusWindow + " && sleep 0.2";
        for (int i = 0; i < presses; ++i)
            script << " && xdotool key space && sleep 0.2";
        EXPECT_TRUE (xdotool (script));
        quitsCleanly();
        EXPECT_EQ (runIsOn (keptMachine()), presses == 1);
    }
}
} // namespace
} // namespace greel::test
