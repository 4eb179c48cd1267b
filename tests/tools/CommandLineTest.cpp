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
        { { "bogus" }, 2, "greel: 'bogus' is not a command (greel --help lists them)" },
        { { "rendr", "--out", "x.wav" }, 2, "greel: 'rendr' is not a command; did you mean render?" },
        { { "render", "--bras", "1", "--out", "x.wav" }, 2, "'--bras' is not an option of render; did you mean --bars?" },
        // A misspelt --out is the reason --out seems missing, and is what the user hears about.
        { { "render", "--output", "x.wav" }, 2, "'--output' is not an option of render; did you mean --out?" },
        { { "render", "--greels", "0.5", "--out", "x.wav" }, 2, "'--greels' is not an option of render; did you mean --set grow=VALUE?" },
        { { "render", "--tempo", "140", "--bars", "1", "--out", "x.wav" }, 2,
          "greel render: '--tempo' is not an option of render; a parameter is set with --set tempo=VALUE" },
        { { "hit", "--track", "0", "--voice", "0", "--out", "x.wav", "loud" }, 2, "unexpected word 'loud'" },
        { { "render", "--help" }, 0, "run on and sync off" },
        { { "midi", "--help" }, 0, "--bars N" },
        // Missing and malformed values, values out of range, and options given twice.
        { { "midi", "--bars", "2", "--out" }, 2, "greel midi: --out: 1 required" },
        { { "render", "--out", "--bars", "1" }, 2, "--out: needs a value, but the next word is the option '--bars'" },
        // An option is named as it was typed.
        { { "render", "-o", "--bars", "1" }, 2, "greel render: -o: needs a value, but the next word is the option '--bars'" },
        { { "render", "--bars", "1", "-o" }, 2, "greel render: -o: 1 required" },
        { { "render", "-oempty" }, 2, "greel render: -o: 'empty' is a folder" },
        { { "midi", "-o", "a.mid", "--out", "b.mid" }, 2, "--out is given more than once" },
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
        { { "midi", "--beat", "hous", "--out", "x.mid" }, 2, "--beat: 'hous' is not a beat of the library; did you mean house?" },
        { { "midi", "--beat", "housse.beat", "--out", "x.mid" }, 2, "'housse.beat' is not a beat of the library; did you mean house?" },
        { { "midi", "--beat", "2-step", "--out", "x.mid" }, 2, "'2-step' is not a beat of the library; did you mean uk-garage?" },
        { { "state", "--beat", "house", "--state", "mine.state", "--out", "keep.wav" }, 2, "--state excludes --beat" },
        { { "state", "--in", "mine.state", "--dump", "--beat", "house" }, 2, "--beat sets up a machine to write with --out" },
        // Parameters by name, in their own ranges.
        { { "render", "--set", "tempo=500", "--out", "keep.wav" }, 2, "--set: 'tempo=500' is out of range; tempo takes 40..220" },
        { { "render", "--set", "rate=1.5", "--out", "x.wav" }, 2, "rate takes a whole number 0..4 (1/8, 1/16, 1/32, 1/8T, 1/16T)" },
        { { "render", "--set", "tmepo=120", "--out", "x.wav" }, 2, "--set: there is no parameter 'tmepo'; did you mean tempo?" },
        { { "render", "--set", "tempo", "--out", "x.wav" }, 2, "--set: 'tempo' is not ID=VALUE" },
        // Another name of a parameter: its name in a host, or the word beat files use.
        { { "render", "--set", "greels=0.5", "--out", "x.wav" }, 2, "--set: there is no parameter 'greels'; did you mean grow?" },
        { { "render", "--set", "steps=12", "--out", "x.wav" }, 2, "there is no parameter 'steps'; did you mean length?" },
        { { "render", "--set", "kick-tune=1", "--out", "x.wav" }, 2, "there is no parameter 'kick-tune'; did you mean tune0?" },
        { { "render", "--set", "zzz=1", "--out", "x.wav" }, 2, "there is no parameter 'zzz' (greel params lists them)" },
        { { "render", "--set", "voice0=80", "--out", "x.wav" }, 2,
          "--set: 'voice0=80' is out of range; voice0 takes a whole number 0..6 (808, 909, 606, LINN, CR-78, "
          "ELECTRO, YOUR SOUND) or one of those names; did you mean 808?" },
        { { "render", "--set", "rate=1/64", "--out", "x.wav" }, 2, "'rate=1/64' is not a value of rate" },
        { { "render", "--set", "voice7=tamborine", "--out", "x.wav" }, 2, "is not a value of voice7; voice7 takes a whole number 0..6 (BLIP, CONGA, SHAKER, TAMBOURINE, BONGO, ZAP, YOUR SOUND) or one of those names; did you mean TAMBOURINE?" },
        { { "render", "--set", "tempo=fast", "--out", "x.wav" }, 2, "'tempo=fast' is not a value of tempo; tempo takes 40..220" },
        { { "render", "--set", "sync=maybe", "--out", "x.wav" }, 2, "sync takes a whole number 0..1, on/off or true/false" },
        // Files the user names: a state must be one, a folder is not a file to write.
        { { "render", "--state", "garbage.bin", "--out", "x.wav" }, 2, "greel render: --state: 'garbage.bin' is not a state block" },
        { { "state", "--in", "garbage.bin", "--dump" }, 2, "greel state: --in: 'garbage.bin' is not a state block" },
        { { "midi", "--state", "other.state", "--out", "keep.wav" }, 2, "'other.state' is not a state block of this machine" },
        { { "render", "--state", "missing.state", "--out", "x.wav" }, 2, "--state: there is no file 'missing.state'" },
        { { "render", "--state", "empty", "--out", "x.wav" }, 2, "--state: 'empty' is a folder" },
        { { "analyse", "empty" }, 2, "'empty' is a folder" },
        { { "snapshot", "--annotate", "plya", "--out", "x.png" }, 2,
          "greel snapshot: --annotate: no place called 'plya'; did you mean play?" },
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

namespace
{
float parameter (const juce::File& state, const char* id)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (state.loadFileAsData (block));
    GreelAudioProcessor machine;
    machine.setStateInformation (block.getData(), (int) block.getSize());
    return machine.apvts.getRawParameterValue (id)->load();
}

// Choices go by the names the screen shows, in any case; the rule's other spellings agree with it.
TEST_F (CommandLine, ChoicesAndSwitchesGoByTheirNames)
{
    struct Case
    {
        const char* set;
        const char* id;
        float value; // the choice's index in the screen's list
    };
    const Case cases[] = {
        { "rate=1/8T", "rate", 3 },   { "rate=1/16t", "rate", 4 },      { "rate=2", "rate", 2 },
        { "voice0=808", "voice0", 0 }, { "voice1=cr-78", "voice1", 4 }, { "voice6=909-RIM", "voice6", 1 },
        { "voice7=your sound", "voice7", 6 }, { "voice7=Your_Sound", "voice7", 6 }, { "voice3=3", "voice3", 3 },
        { "sync=off", "sync", 0 },    { "run=True", "run", 1 },          { "mute2=on", "mute2", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.set);
        const auto made = clitest::greel ({ "state", "--set", c.set, "-o", "typed.state" });
        ASSERT_EQ (made.code, 0) << made.err;
        EXPECT_EQ (parameter (folder.getChildFile ("typed.state"), c.id), c.value);
    }
}

// A beat by its file's name, and a beat file of one's own in the library's format.
TEST_F (CommandLine, ABeatByItsFileName)
{
    ASSERT_EQ (clitest::greel ({ "state", "--beat", "house", "--out", "name.state" }).code, 0);
    const auto byFile = clitest::greel ({ "state", "--beat", "House.beat", "--out", "file.state" });
    ASSERT_EQ (byFile.code, 0) << byFile.err;
    EXPECT_EQ (folder.getChildFile ("name.state").loadFileAsString(), folder.getChildFile ("file.state").loadFileAsString());

    auto lines = juce::StringArray::fromLines (
        juce::File (GREEL_SOURCE_DIR).getChildFile ("beats/house.beat").loadFileAsString());
    for (auto& line : lines)
        if (line.startsWith ("tempo"))
            line = "tempo 97";
    folder.getChildFile ("mine.beat").replaceWithText (lines.joinIntoString ("\n"));
    const auto own = clitest::greel ({ "state", "--beat", "mine.beat", "--out", "mine.state" });
    ASSERT_EQ (own.code, 0) << own.err;
    EXPECT_EQ (parameter (folder.getChildFile ("mine.state"), "tempo"), 97.0f);

    folder.getChildFile ("broken.beat").replaceWithText ("name Broken\n");
    const auto broken = clitest::greel ({ "state", "--beat", "broken.beat", "--out", "broken.state" });
    EXPECT_EQ (broken.code, 2);
    EXPECT_NE (broken.err.find ("--beat: 'broken.beat' does not read:"), std::string::npos) << broken.err;
}

// What midi wrote, in the terms a listener counts: pattern bars against bars of the file's meter,
// and the notes in it.
TEST_F (CommandLine, MidiSaysWhatItWroteAsAListenerCountsIt)
{
    const std::string kickOnStepOne = "7f" + std::string (254, '0');
    const std::string kickOnStepFour = "0000007f" + std::string (248, '0');
    struct Case
    {
        std::vector<std::string> words;
        const char* says;
    };
    const Case cases[] = {
        { { "--pattern", kickOnStepOne, "--bars", "1" }, "x.mid: 1 bar of 4/4, 1 hit\n" },
        { { "--pattern", kickOnStepFour, "--bars", "1" }, "x.mid: 1 bar of 4/4, 1 hit\n" },
        { { "--pattern", kickOnStepOne, "--bars", "2" }, "x.mid: 2 bars of 4/4, 2 hits\n" },
        { { "--pattern", kickOnStepOne, "--set", "rate=1/8" }, "x.mid: 4 pattern bars = 8 bars of 4/4, 4 hits\n" },
        { { "--pattern", kickOnStepOne, "--set", "length=14" }, "x.mid: 4 bars of 7/8, 4 hits\n" },
        { { "--pattern", kickOnStepOne, "--set", "length=12", "--bars", "1" }, "x.mid: 1 bar of 3/4, 1 hit\n" },
        { { "--pattern", kickOnStepOne, "--set", "length=13" }, "x.mid: 4 bars of 13 sixteenths (in 4/4), 4 hits\n" },
        // A ratchet of three is three notes.
        { { "--pattern", kickOnStepOne, "--effects", "2" + std::string (127, '0'), "--bars", "1" }, "x.mid: 1 bar of 4/4, 3 hits\n" },
        { { "--pattern", std::string (256, '0') }, "x.mid: 4 bars of 4/4, 0 hits\n" },
    };
    for (const auto& c : cases)
    {
        auto words = c.words;
        words.insert (words.begin(), { "midi", "--set", "grow=0", "-o", "x.mid" });
        SCOPED_TRACE (c.says);
        const auto made = clitest::greel (words);
        ASSERT_EQ (made.code, 0) << made.err;
        EXPECT_EQ (made.out, c.says);
    }
}

TEST_F (CommandLine, StateDumpShowsEachNumberAsTheFloatItIs)
{
    ASSERT_EQ (clitest::greel ({ "state", "--set", "swing=0.45", "--set", "tempo=128.3", "--out", "s.state" }).code, 0);
    const auto dump = clitest::greel ({ "state", "--in", "s.state", "--dump" });
    ASSERT_EQ (dump.code, 0) << dump.err;
    for (const auto* shown : { "id=\"swing\" value=\"0.45\"", "id=\"tempo\" value=\"128.3\"", "id=\"grow\" value=\"0.35\"",
                               "id=\"voice0\" value=\"1\"" })
        EXPECT_NE (dump.out.find (shown), std::string::npos) << shown << "\n" << dump.out;
    // A float needs at most nine digits to come back as itself ("-0.70000005"), a double 17.
    for (const auto& line : juce::StringArray::fromLines (dump.out))
        if (line.contains ("<PARAM"))
            EXPECT_LE (line.fromFirstOccurrenceOf ("value=\"", false, false).upToFirstOccurrenceOf ("\"", false, false).length(), 11)
                << line;
}

TEST_F (CommandLine, BeatsAsJson)
{
    const auto listed = clitest::greel ({ "beats", "--json" });
    ASSERT_EQ (listed.code, 0) << listed.err;
    const auto list = juce::JSON::parse (listed.out);
    const auto beats = sourceBeats();
    ASSERT_EQ (list.size(), (int) beats.size());
    std::map<juce::String, juce::var> byFile;
    for (const auto& entry : *list.getArray())
        byFile[entry["beat"].toString()] = entry;
    for (const auto& source : beats)
    {
        SCOPED_TRACE (source.file);
        const auto& entry = byFile[source.file];
        EXPECT_EQ (entry["name"].toString(), source.beat.name);
        EXPECT_EQ (entry["about"].toString(), source.beat.about);
        // As the file writes them: tempo in tenths, swing and greels in hundredths.
        EXPECT_EQ ((double) entry["tempo"], std::round (source.beat.tempo * 10.0) / 10.0);
        EXPECT_EQ ((double) entry["swing"], std::round (source.beat.swing * 100.0) / 100.0);
        EXPECT_EQ ((double) entry["greels"], std::round (source.beat.greels * 100.0) / 100.0);
        EXPECT_EQ ((int) entry["steps"], source.beat.steps);
    }
    // Worked from their files: Shuffle is twelve steps of 1/8T; 2-step garage swings 0.6, written as such.
    EXPECT_EQ (byFile["shuffle"]["rate"].toString(), "1/8T");
    EXPECT_NE (listed.out.find ("\"swing\": 0.6,"), std::string::npos) << listed.out;
}

// The version is the one the build gives the project.
TEST_F (CommandLine, VersionIsTheProjects)
{
    const auto cmake = juce::File (GREEL_SOURCE_DIR).getChildFile ("CMakeLists.txt").loadFileAsString();
    const auto version = cmake.fromFirstOccurrenceOf ("project(QVGreel VERSION ", false, false).upToFirstOccurrenceOf (" ", false, false);
    ASSERT_TRUE (version.containsOnly ("0123456789.") && version.isNotEmpty()) << version;
    const auto asked = clitest::greel ({ "--version" });
    EXPECT_EQ (asked.code, 0);
    EXPECT_EQ (asked.out, "greel " + version.toStdString() + "\n");
}

// Help speaks of the program and what to type, never of the source it was built from.
TEST_F (CommandLine, HelpSpeaksOfTheProgram)
{
    for (const auto* command : { "params", "grow", "hits", "hit", "render", "midi", "state", "beats", "analyse", "snapshot", "icon" })
    {
        SCOPED_TRACE (command);
        const auto help = clitest::greel ({ command, "--help" });
        ASSERT_EQ (help.code, 0);
        for (const auto* source : { ".h)", ".h ", ".cpp", "tools/", "processor/" })
            EXPECT_EQ (help.out.find (source), std::string::npos) << source << "\n" << help.out;
    }
    EXPECT_NE (clitest::greel ({ "render", "--help" }).out.find ("rate=1/8T, voice0=808"), std::string::npos);
    EXPECT_NE (clitest::greel ({ "snapshot", "--help" }).out.find ("cell:ROW:STEP"), std::string::npos);
}
} // namespace
