#include "pattern/MidiBeatFile.h"
#include "pattern/StepEffects.h"
#include "pattern/StepHit.h"
#include "Rig.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
struct Note
{
    int note;
    int velocity;
    double on;
    double off;
};

// Writes the file to bytes and reads it back, as a host would.
struct ParsedBeat
{
    int format = -1;
    int tracks = 0;
    short ticks = 0;
    double tempoSeconds = 0.0; // seconds per quarter note
    int tempoMicroseconds = 0;
    int numerator = 0, denominator = 0; // the time signature
    juce::String name;
    std::vector<Note> notes;
    std::vector<double> noteOffTicks; // every note-off as written, paired or not
    double endOfTrack = -1.0;
    bool endIsLast = false;

    explicit ParsedBeat (const juce::MidiFile& beat)
    {
        juce::MemoryOutputStream out;
        beat.writeTo (out);
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        juce::MidiFile file;
        EXPECT_TRUE (file.readFrom (in, true, &format));
        tracks = file.getNumTracks();
        ticks = file.getTimeFormat();
        if (tracks != 1)
            return;
        const auto& seq = *file.getTrack (0);
        for (int i = 0; i < seq.getNumEvents(); ++i)
        {
            const auto& m = seq.getEventPointer (i)->message;
            if (m.isTempoMetaEvent())
            {
                tempoSeconds = m.getTempoSecondsPerQuarterNote();
                const auto* data = m.getMetaEventData();
                tempoMicroseconds = (data[0] << 16) | (data[1] << 8) | data[2];
            }
            else if (m.isTimeSignatureMetaEvent())
                m.getTimeSignatureInfo (numerator, denominator);
            else if (m.isTrackNameEvent())
                name = m.getTextFromTextMetaEvent();
            else if (m.isEndOfTrackMetaEvent())
            {
                endOfTrack = m.getTimeStamp();
                endIsLast = i == seq.getNumEvents() - 1;
            }
            else if (m.isNoteOff())
                noteOffTicks.push_back (m.getTimeStamp());
            else if (m.isNoteOn())
            {
                auto* off = seq.getEventPointer (i)->noteOffObject;
                notes.push_back ({ m.getNoteNumber(), m.getVelocity(), m.getTimeStamp(),
                                   off != nullptr ? off->message.getTimeStamp() : -1.0 });
            }
        }
        std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.on < b.on; });
    }

    std::vector<Note> of (int note) const
    {
        std::vector<Note> out;
        std::copy_if (notes.begin(), notes.end(), std::back_inserter (out), [&] (const Note& n) { return n.note == note; });
        return out;
    }
};
} // namespace

TEST (MidiExport, DefaultBeatAtSixteenths)
{
    Rig rig;
    rig.machine.plantClassic();
    ParsedBeat beat (rig.machine.makeMidiFile (4));
    EXPECT_EQ (beat.format, 1);
    EXPECT_EQ (beat.tracks, 1);
    EXPECT_EQ (beat.ticks, 960);
    EXPECT_EQ (beat.name, "Greel");
    EXPECT_EQ (beat.tempoMicroseconds, 600000); // 100 bpm before the machine ever played

    // Kick on every fourth step of 240 ticks, velocity 112, plain notes last 120 ticks.
    const auto kicks = beat.of (36);
    ASSERT_EQ (kicks.size(), 16u);
    for (size_t i = 0; i < kicks.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (kicks[i].on, 960.0 * (double) i);
        EXPECT_DOUBLE_EQ (kicks[i].off, 960.0 * (double) i + 120.0);
        EXPECT_EQ (kicks[i].velocity, 112);
    }
    EXPECT_EQ (beat.of (37).size(), 8u);
    const auto openHats = beat.of (39);
    ASSERT_EQ (openHats.size(), 4u);
    EXPECT_DOUBLE_EQ (openHats[3].on, 63.0 * 240.0);
    EXPECT_EQ (openHats[0].velocity, 70);
}

TEST (MidiExport, RatesSwingAndNoteLengths)
{
    Rig rig;
    rig.machine.pattern.setCell (0, 1, 127); // an odd step
    rig.machine.pattern.setCell (1, 2, 127);
    rig.machine.pattern.setEffect (1, 2, 7); // short
    rig.set ("rate", 2.0f);                  // 1/32: 120 ticks a step
    rig.set ("swing", 1.0f);
    ParsedBeat beat (rig.machine.makeMidiFile (1));
    const auto kick = beat.of (36), snare = beat.of (37);
    ASSERT_EQ (kick.size(), 1u);
    ASSERT_EQ (snare.size(), 1u);
    // Step 1 at 120 ticks, plus 0.4 of a step of swing (48 ticks); notes last max(60, 60).
    EXPECT_DOUBLE_EQ (kick[0].on, 168.0);
    EXPECT_DOUBLE_EQ (kick[0].off, 228.0);
    // Short: 0.3 x 60 = 18, raised to 30 ticks.
    EXPECT_DOUBLE_EQ (snare[0].on, 240.0);
    EXPECT_DOUBLE_EQ (snare[0].off, 270.0);
}

TEST (MidiExport, SwingAtSixteenthsPutsOddStepsNinetySixTicksLate)
{
    Rig rig;
    rig.machine.pattern.setCell (2, 3, 100);
    rig.set ("swing", 1.0f);
    ParsedBeat beat (rig.machine.makeMidiFile (1));
    ASSERT_EQ (beat.of (38).size(), 1u);
    EXPECT_DOUBLE_EQ (beat.of (38)[0].on, 3.0 * 240.0 + 96.0);
}

TEST (MidiExport, FlamOnStepZeroIsClampedToTheStart)
{
    Rig rig;
    rig.machine.pattern.setCell (1, 0, 127);
    rig.machine.pattern.setEffect (1, 0, 5);
    ParsedBeat beat (rig.machine.makeMidiFile (1));
    const auto snare = beat.of (37);
    ASSERT_EQ (snare.size(), 2u);
    // Grace note at -0.16 step clamped to tick 0, 0.42 x 127 = 53.34 rounds to 53; its note-off
    // is written 0.6 x 120 = 72 ticks later, the main note's 120 ticks later.
    const auto grace = snare[0].velocity == 53 ? snare[0] : snare[1];
    const auto main = snare[0].velocity == 53 ? snare[1] : snare[0];
    EXPECT_EQ (grace.velocity, 53);
    EXPECT_DOUBLE_EQ (grace.on, 0.0);
    EXPECT_EQ (main.velocity, 127);
    EXPECT_DOUBLE_EQ (main.on, 0.0);
    EXPECT_NE (std::find (beat.noteOffTicks.begin(), beat.noteOffTicks.end(), 72.0), beat.noteOffTicks.end());
    EXPECT_NE (std::find (beat.noteOffTicks.begin(), beat.noteOffTicks.end(), 120.0), beat.noteOffTicks.end());
}

TEST (MidiExport, RatchetVelocitiesRoundHalfAway)
{
    Rig rig;
    rig.machine.pattern.setCell (4, 0, 100);
    rig.machine.pattern.setEffect (4, 0, 2); // ratchet x3
    ParsedBeat beat (rig.machine.makeMidiFile (1));
    const auto tom = beat.of (40);
    ASSERT_EQ (tom.size(), 3u);
    // 100/127 x factor x 127: 100, 84.000003 -> 84, 68; at 0, 80 and 160 ticks.
    EXPECT_EQ (tom[0].velocity, 100);
    EXPECT_EQ (tom[1].velocity, 84);
    EXPECT_EQ (tom[2].velocity, 68);
    EXPECT_DOUBLE_EQ (tom[1].on, 80.0);
    EXPECT_DOUBLE_EQ (tom[2].on, 160.0);
}

TEST (MidiExport, TempoMuteAndSolo)
{
    Rig rig;
    rig.machine.plantClassic();
    rig.machine.shownTempo.store (90.0f);
    rig.set ("mute0", 1.0f);
    ParsedBeat muted (rig.machine.makeMidiFile (4));
    EXPECT_EQ (muted.tempoMicroseconds, 666666);
    EXPECT_TRUE (muted.of (36).empty());
    EXPECT_FALSE (muted.of (37).empty());

    rig.set ("solo2", 1.0f);
    ParsedBeat solo (rig.machine.makeMidiFile (4));
    EXPECT_TRUE (solo.of (37).empty());
    EXPECT_EQ (solo.of (38).size(), 16u);
}

TEST (MidiExport, GrownHitsMatchWhatThePatternDecides)
{
    Rig rig;
    rig.machine.plantClassic();
    rig.set ("grow", 1.0f);
    ParsedBeat beat (rig.machine.makeMidiFile (4));
    size_t expected = 0;
    for (long s = 0; s < 64; ++s)
        for (int t = 0; t < 8; ++t)
        {
            const auto hit = greel::stepHit (rig.machine.pattern, t, s, 16, 1.0f);
            if (hit.velocity > 0.0f)
                expected += hit.grown ? 1 : (size_t) greel::stepEffect (rig.machine.pattern.effect (t, (int) (s % 16))).count;
        }
    EXPECT_GT (expected, 64u); // growth at 1 adds hits to the default beat
    EXPECT_EQ (beat.notes.size(), expected);
}

TEST (MidiExport, TheTrackEndsWithItsLastBarOrItsLastNote)
{
    struct Case
    {
        const char* what;
        int bars;
        float rate, length, swing;
        int rollStep; // a roll (code 4) on the snare at this step, or -1
        double end;
    };
    const Case cases[] = {
        // Four bars of 16 steps of 240 ticks; the last note-off, the open hat's, is at 15240.
        { "default beat", 4, 1.0f, 16.0f, 0.0f, -1, 4 * 3840.0 },
        { "1/8: 480 ticks a step", 1, 0.0f, 16.0f, 0.0f, -1, 16 * 480.0 },
        { "1/16T: 160 ticks a step", 1, 4.0f, 16.0f, 0.0f, -1, 16 * 160.0 },
        { "12 steps a bar", 2, 1.0f, 12.0f, 0.0f, -1, 24 * 240.0 },
        { "swing moves notes, not the bar", 4, 1.0f, 16.0f, 1.0f, -1, 4 * 3840.0 },
        // The roll's last stroke starts 5/6 of a step into step 63, at 15120 + 200, and lasts
        // max(0.4 x 120, 30) = 48 ticks: past the bar.
        { "a roll on the last step", 4, 1.0f, 16.0f, 0.0f, 15, 15120.0 + 200.0 + 48.0 },
        // Swing puts odd step 63 a further 0.4 x 240 = 96 ticks late.
        { "a swung roll on the last step", 4, 1.0f, 16.0f, 1.0f, 15, 15120.0 + 96.0 + 200.0 + 48.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        rig.machine.plantClassic();
        rig.set ("grow", 0.0f);
        rig.set ("rate", c.rate);
        rig.set ("length", c.length);
        rig.set ("swing", c.swing);
        if (c.rollStep >= 0)
        {
            rig.machine.pattern.setCell (1, c.rollStep, 100);
            rig.machine.pattern.setEffect (1, c.rollStep, 4);
        }
        ParsedBeat beat (rig.machine.makeMidiFile (c.bars));
        EXPECT_EQ (beat.endOfTrack, c.end);
        EXPECT_TRUE (beat.endIsLast);
    }
}

// A host draws its bar lines from the file's meter: a bar of whole eighth notes that is not whole
// 4/4 bars carries its own; every other bar keeps the 4/4 files always had, to the byte (the
// fixtures were written before the meter changed, with the settings below).
TEST (MidiExport, TheMeterIsTheBarsOwn)
{
    struct Case
    {
        float rate, length;
        int numerator, denominator;
        const char* fixture; // the file as it was, for a 4/4 bar
    };
    const Case cases[] = {
        { 1, 14, 7, 8, nullptr }, // 14 sixteenths = 7 eighths
        { 1, 12, 3, 4, nullptr }, // 12 sixteenths = 3 beats
        { 0, 6, 3, 4, nullptr },  // 6 eighths
        { 1, 10, 5, 8, nullptr },
        { 3, 9, 3, 4, nullptr },  // 9 eighth-note triplets = 3 beats
        { 4, 15, 5, 8, nullptr }, // 15 sixteenth-note triplets = 2.5 beats
        { 2, 16, 2, 4, nullptr }, // 16 thirty-seconds = 2 beats
        { 1, 16, 4, 4, "four-four-16-sixteenths.mid" },
        { 0, 16, 4, 4, "four-four-16-eighths.mid" },         // two bars of 4/4 a pattern bar
        { 3, 12, 4, 4, "four-four-12-eighth-triplets.mid" }, // 12 eighth-note triplets = 4 beats
        { 1, 13, 4, 4, "four-four-13-sixteenths.mid" },      // no meter of whole eighths fits
    };
    const auto fixtures = juce::File (GREEL_SOURCE_DIR).getChildFile ("tests/processor/fixtures");
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + std::to_string ((int) c.rate) + ", " + std::to_string ((int) c.length) + " steps");
        Rig rig;
        rig.machine.plantClassic();
        rig.machine.shownTempo.store (90.0f);
        rig.set ("swing", 0.3f);
        rig.set ("grow", 0.6f);
        rig.set ("rate", c.rate);
        rig.set ("length", c.length);
        rig.machine.pattern.setEffect (0, 8, 7);  // short
        rig.machine.pattern.setEffect (1, 12, 5); // flam
        rig.machine.pattern.setEffect (2, 6, 2);  // ratchet
        rig.machine.pattern.setEffect (3, 15, 4); // roll
        const auto beat = rig.machine.makeMidiFile (4);
        ParsedBeat parsed (beat);
        EXPECT_EQ (parsed.numerator, c.numerator);
        EXPECT_EQ (parsed.denominator, c.denominator);
        if (c.fixture != nullptr)
        {
            juce::MemoryOutputStream written;
            beat.writeTo (written);
            juce::MemoryBlock before;
            ASSERT_TRUE (fixtures.getChildFile (c.fixture).loadFileAsData (before)) << c.fixture;
            EXPECT_TRUE (written.getMemoryBlock() == before) << c.fixture << " changed";
        }
    }
}

TEST (MidiBeatFile, WritesIntoAFolderOnlyTheUserCanWrite)
{
    Rig rig;
    rig.machine.plantClassic();
    const auto file = greel::writeMidiBeat (rig.machine.makeMidiFile (4));
    EXPECT_EQ (file.getFileName(), "Greel beat.mid");
    ASSERT_TRUE (file.existsAsFile());
    struct stat folder {};
    ASSERT_EQ (::lstat (file.getParentDirectory().getFullPathName().toRawUTF8(), &folder), 0);
    EXPECT_TRUE (S_ISDIR (folder.st_mode));
    EXPECT_EQ (folder.st_mode & 077, 0u);

    juce::FileInputStream in (file);
    juce::MidiFile readBack;
    ASSERT_TRUE (readBack.readFrom (in));
    EXPECT_EQ (readBack.getNumTracks(), 1);
}

TEST (MidiBeatFile, APlantedLinkCannotRedirectTheWrite)
{
    // Somebody else's trap: the expected folder name is a link to a folder of theirs.
    juce::TemporaryFile scratch;
    const auto temp = scratch.getFile();
    ASSERT_TRUE (temp.createDirectory());
    const auto trapTarget = temp.getChildFile ("greel-trap-target");
    trapTarget.createDirectory();
    const auto expected = temp.getChildFile ("greel-" + juce::String ((int) getuid()));
    expected.deleteRecursively();
    ASSERT_TRUE (trapTarget.createSymbolicLink (expected, true));

    Rig rig;
    const auto file = greel::writeMidiBeat (rig.machine.makeMidiFile (1), temp);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.isAChildOf (temp));
    EXPECT_FALSE (trapTarget.getChildFile ("Greel beat.mid").exists());
    EXPECT_NE (file.getParentDirectory(), expected);

    temp.deleteRecursively();
}
