#include "CliTestSupport.h"

#include "processor/PluginProcessor.h"
#include "tests/support/SourceBeats.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// A folder of the user's own, as the commands find it: they run inside it, so the command lines
// below read as a user would type them.
class CommandLine : public ::testing::Test
{
protected:
    juce::File folder = juce::File::createTempFile ("greel-cli");
    juce::File before = juce::File::getCurrentWorkingDirectory();

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        folder.setAsCurrentWorkingDirectory();
        folder.getChildFile ("empty").createDirectory();
        folder.getChildFile ("keep.wav").replaceWithText ("not yet a beat");

        juce::MemoryBlock noise;
        juce::Random random (7);
        for (int i = 0; i < 300; ++i)
        {
            const auto byte = (char) random.nextInt (256);
            noise.append (&byte, 1);
        }
        folder.getChildFile ("garbage.bin").replaceWithData (noise.getData(), noise.getSize());

        juce::MemoryBlock other;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), other);
        folder.getChildFile ("other.state").replaceWithData (other.getData(), other.getSize());

        GreelAudioProcessor machine;
        juce::MemoryBlock state;
        machine.getStateInformation (state);
        folder.getChildFile ("mine.state").replaceWithData (state.getData(), state.getSize());
    }

    void TearDown() override
    {
        before.setAsCurrentWorkingDirectory();
        folder.deleteRecursively();
    }

    // Every file below the folder with its bytes; a folder maps to "/".
    std::map<juce::String, juce::MemoryBlock> contents() const
    {
        std::map<juce::String, juce::MemoryBlock> all;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        {
            juce::MemoryBlock bytes ("/", 1);
            if (entry.getFile().existsAsFile())
                entry.getFile().loadFileAsData (bytes);
            all[entry.getFile().getRelativePathFrom (folder)] = bytes;
        }
        return all;
    }
};

struct Refusal
{
    std::vector<std::string> words;
    int code;
    const char* says; // on stderr, or on stdout for --help (code 0)
};

TEST_F (CommandLine, EveryWrongCallIsRefusedByNameAndLeavesTheFolderAsItWas)
{
    const Refusal cases[] = {
        // Commands and options nobody has.
        { {}, 2, "Usage: greel" },
        { { "bogus" }, 2, "greel: 'bogus' is not a command" },
        { { "render", "--tempo", "140", "--bars", "1", "--out", "x.wav" }, 2,
          "greel render: '--tempo' is not an option of render; a parameter is set with --set tempo=VALUE" },
        { { "hit", "--track", "0", "--voice", "0", "--out", "x.wav", "loud" }, 2, "unexpected word 'loud'" },
        { { "render", "--help" }, 0, "run on and sync off" },
        { { "midi", "--help" }, 0, "--bars N" },
        // Missing and malformed values, values out of range, and options given twice.
        { { "midi", "--bars", "2", "--out" }, 2, "greel midi: --out: 1 required" },
        { { "render", "--out", "--bars", "1" }, 2, "--out: needs a value, but the next word is the option '--bars'" },
        { { "render", "--bars", "0", "--out", "x.wav" }, 2, "--bars: '0' is not a whole number from 1 to 1000" },
        { { "midi", "--bars", "4.5", "--out", "x.mid" }, 2, "--bars: '4.5' is not a whole number from 1 to 1000" },
        { { "render", "--rate", "1000", "--out", "x.wav" }, 2, "--rate: '1000' is not a number from 8000 to 384000" },
        { { "render", "--seconds", "0", "--out", "x.wav" }, 2, "--seconds: '0' is not a number above 0, at most 3600" },
        { { "render", "--bars", "1", "--seconds", "2", "--out", "x.wav" }, 2, "--bars excludes --seconds" },
        { { "render", "--bars", "1", "--bars", "2", "--out", "x.wav" }, 2, "--bars is given more than once" },
        { { "params", "--json", "--json" }, 2, "--json is given more than once" },
        { { "grow", "--track", "0", "--bar", "0", "--length", "16", "--greels", "0.5" }, 2, "--cells is required" },
        { { "snapshot", "--menu", "8,0", "--out", "x.png" }, 2, "--menu: '8,0' is not ROW,STEP (0..7, 0..15)" },
        { { "beats", "--help" }, 0, "--beat BEAT" },
        { { "beats", "house" }, 2, "unexpected word 'house'" },
        // A beat by a name the library has, and in place of a saved state, not beside one.
        { { "render", "--beat", "polka", "--out", "x.wav" }, 2,
          "greel render: --beat: 'polka' is not a beat of the library (greel beats lists them)" },
        { { "midi", "--beat", "", "--out", "x.mid" }, 2, "--beat: '' is not a beat of the library" },
        { { "state", "--beat", "house", "--state", "mine.state", "--out", "keep.wav" }, 2, "--state excludes --beat" },
        { { "state", "--in", "mine.state", "--dump", "--beat", "house" }, 2, "--beat sets up a machine to write with --out" },
        // Parameters by name, in their own ranges.
        { { "render", "--set", "tempo=500", "--out", "keep.wav" }, 2, "--set: 'tempo=500' is out of range; tempo takes 40..220" },
        { { "render", "--set", "rate=1.5", "--out", "x.wav" }, 2, "rate takes a whole number 0..4 (1/8, 1/16, 1/32, 1/8T, 1/16T)" },
        { { "render", "--set", "tmepo=120", "--out", "x.wav" }, 2, "--set: there is no parameter 'tmepo'" },
        { { "render", "--set", "tempo", "--out", "x.wav" }, 2, "--set: 'tempo' is not id=number" },
        // Files the user names: a state must be one, a folder is not a file to write.
        { { "render", "--state", "garbage.bin", "--out", "x.wav" }, 2, "greel render: --state: 'garbage.bin' is not a state block" },
        { { "state", "--in", "garbage.bin", "--dump" }, 2, "greel state: --in: 'garbage.bin' is not a state block" },
        { { "midi", "--state", "other.state", "--out", "keep.wav" }, 2, "'other.state' is not a state block of this machine" },
        { { "render", "--state", "missing.state", "--out", "x.wav" }, 2, "--state: there is no file 'missing.state'" },
        { { "render", "--out", "empty" }, 2, "--out: 'empty' is a folder" },
        { { "icon", "--out", "nowhere/icon.png" }, 2, "--out: there is no folder" },
        { { "state", "--out", "mine.state", "--sample", "8=keep.wav" }, 2, "'8=keep.wav' is not T=FILE with a track T from 0 to 7" },
        { { "state", "--out", "mine.state", "--sample", "2=keep.wav" }, 2, "--sample: 'keep.wav' could not be read as a sound" },
        { { "analyse", "garbage.bin" }, 2, "cannot read 'garbage.bin' as a sound" },
        { { "midi", "--out", "/proc/beat.mid" }, 2, "greel midi: cannot write '/proc/beat.mid'" },
        // Work that cannot be finished: a device that takes no more.
        { { "midi", "--out", "/dev/full" }, 1, "greel midi: cannot write '/dev/full': No space left on device" },
        // The two ways of the state command do not mix.
        { { "state" }, 2, "needs --out FILE, or --in FILE --dump" },
        { { "state", "--in", "mine.state" }, 2, "--in requires --dump" },
        { { "state", "--in", "mine.state", "--dump", "--set", "tempo=100" }, 2, "--set sets up a machine to write with --out" },
    };

    const auto untouched = contents();
    for (const auto& c : cases)
    {
        std::string line;
        for (const auto& word : c.words)
            line += word + " ";
        SCOPED_TRACE ("greel " + line);
        const auto outcome = clitest::greel (c.words);
        EXPECT_EQ (outcome.code, c.code);
        const auto& said = c.code == 0 ? outcome.out : outcome.err;
        EXPECT_NE (said.find (c.says), std::string::npos) << said;
        if (c.code != 0)
            EXPECT_TRUE (outcome.out.empty()) << outcome.out;
        EXPECT_TRUE (contents() == untouched) << "the folder changed";
    }
}

TEST_F (CommandLine, ASavedMachineRendersItsBeatOnItsOwnClock)
{
    // A state that holds run off, as every fresh machine saves it.
    ASSERT_EQ (clitest::greel ({ "state", "--out", "mine.state", "--set", "tempo=128.5", "--set", "run=0" }).code, 0);

    const auto played = clitest::greel ({ "render", "--state", "mine.state", "--bars", "1", "--out", "beat.wav" });
    ASSERT_EQ (played.code, 0) << played.err;
    const auto beat = clitest::readWav (folder.getChildFile ("beat.wav"));
    // One bar of 16 sixteenths at the saved 128.5 bpm: 4 x 60 / 128.5 s = 82365.76 samples at 44.1 kHz.
    EXPECT_EQ (beat.samples.getNumSamples(), 82366);
    EXPECT_GT (beat.samples.getMagnitude (0, 0, beat.samples.getNumSamples()), 0.1f) << "the saved machine played";

    // --set still has the last word.
    ASSERT_EQ (clitest::greel ({ "render", "--state", "mine.state", "--bars", "1", "--set", "run=0", "--out", "quiet.wav" }).code, 0);
    const auto quiet = clitest::readWav (folder.getChildFile ("quiet.wav"));
    EXPECT_EQ (quiet.samples.getNumSamples(), 82366);
    EXPECT_EQ (quiet.samples.getMagnitude (0, 0, quiet.samples.getNumSamples()), 0.0f);
}

TEST_F (CommandLine, AFileIsReplacedWholeAndTheMidiFileIsWholeBars)
{
    const auto outcome = clitest::greel ({ "midi", "--set", "grow=0", "--out", "keep.wav" });
    ASSERT_EQ (outcome.code, 0) << outcome.err;

    juce::FileInputStream in (folder.getChildFile ("keep.wav"));
    juce::MidiFile beat;
    ASSERT_TRUE (beat.readFrom (in));
    ASSERT_EQ (beat.getNumTracks(), 1);
    const auto& track = *beat.getTrack (0);
    const auto& last = track.getEventPointer (track.getNumEvents() - 1)->message;
    EXPECT_TRUE (last.isEndOfTrackMetaEvent());
    EXPECT_EQ (last.getTimeStamp(), 4 * 3840.0) << "four bars of 16 sixteenths at 960 ticks a beat";

    // The new file took the old one's place; no temporary file is left beside it.
    auto names = contents();
    EXPECT_EQ (names.size(), 5u);
    EXPECT_EQ (names.count ("keep.wav"), 1u);
}
// Every beat of the library, by its file or its name in any case, sets up exactly the machine its
// beat file makes; the options after it still have their say.
TEST_F (CommandLine, ABeatOfTheLibraryIsTheMachineItsFileMakes)
{
    const auto beats = sourceBeats();
    ASSERT_GE (beats.size(), 24u);
    for (const auto& source : beats)
        for (const auto& word : { source.file, source.beat.name.toUpperCase() })
        {
            SCOPED_TRACE (word.toStdString());
            const auto made = clitest::greel ({ "state", "--beat", word.toStdString(), "--out", "beat.state" });
            ASSERT_EQ (made.code, 0) << made.err;
            juce::MemoryBlock written;
            ASSERT_TRUE (folder.getChildFile ("beat.state").loadFileAsData (written));
            EXPECT_EQ (written, source.beat.state);
        }

    // Shuffle: twelve steps of 1/8T (a third of a beat) at 104 bpm; --set comes after the beat.
    ASSERT_EQ (clitest::greel ({ "state", "--beat", "shuffle", "--set", "tempo=90", "--out", "slow.state" }).code, 0);
    juce::MemoryBlock slow;
    ASSERT_TRUE (folder.getChildFile ("slow.state").loadFileAsData (slow));
    GreelAudioProcessor machine;
    machine.setStateInformation (slow.getData(), (int) slow.getSize());
    EXPECT_EQ (machine.apvts.getRawParameterValue ("tempo")->load(), 90.0f);
    EXPECT_EQ (machine.apvts.getRawParameterValue ("length")->load(), 12.0f);
    EXPECT_EQ (machine.apvts.getRawParameterValue ("rate")->load(), 3.0f);

    // The beat holds run off; render still plays it, one bar of 4 beats at 104 bpm:
    // 4 x 60 / 104 s = 101769.23 samples at 44.1 kHz.
    const auto played = clitest::greel ({ "render", "--beat", "Shuffle", "--bars", "1", "--out", "shuffle.wav" });
    ASSERT_EQ (played.code, 0) << played.err;
    const auto wav = clitest::readWav (folder.getChildFile ("shuffle.wav"));
    EXPECT_EQ (wav.samples.getNumSamples(), 101769);
    EXPECT_GT (wav.samples.getMagnitude (0, 0, wav.samples.getNumSamples()), 0.1f);
}

// The list names every beat by its file, with what its file says; two rows worked from their files.
TEST_F (CommandLine, BeatsListsTheLibrary)
{
    const auto listed = clitest::greel ({ "beats" });
    ASSERT_EQ (listed.code, 0) << listed.err;
    std::map<juce::String, juce::StringArray> rows; // columns are parted by two spaces or more
    for (auto line : juce::StringArray::fromLines (listed.out))
    {
        juce::StringArray columns;
        while (line.isNotEmpty())
        {
            const int gap = line.indexOf ("  ");
            columns.add (gap < 0 ? line : line.substring (0, gap));
            line = gap < 0 ? juce::String() : line.substring (gap).trimStart();
        }
        if (! columns.isEmpty())
            rows[columns[0]] = columns;
    }

    const auto beats = sourceBeats();
    EXPECT_EQ (rows.size(), beats.size() + 1) << "a heading and a row a beat";
    for (const auto& source : beats)
    {
        ASSERT_EQ (rows.count (source.file), 1u) << source.file;
        EXPECT_EQ (rows[source.file][1], source.beat.name);
        EXPECT_EQ (rows[source.file][6], source.beat.about);
    }
    EXPECT_EQ (rows["shuffle"].joinIntoString ("|"), "shuffle|Shuffle|104|0 %|1/8T|12|" + rows["shuffle"][6]);
    EXPECT_EQ (rows["uk-garage"].joinIntoString ("|"), "uk-garage|2-step garage|132|60 %|1/16|16|" + rows["uk-garage"][6]);
}
} // namespace
