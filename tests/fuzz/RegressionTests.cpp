// Inputs the fuzzers once crashed on. A saved state named "refused-*" is damaged beyond use and
// must change nothing; every input must leave a machine that plays finite audio.
#include "FuzzCheck.h"
#include "processor/AudioFileReading.h"

#include <gtest/gtest.h>

namespace
{
// Only files directly inside the target's folder, without following symlinks, so each file is one
// input.
juce::Array<juce::File> inputs (const char* target)
{
    return juce::File (GREEL_FUZZ_REGRESSIONS).getChildFile (target).findChildFiles (juce::File::findFiles, false,
                                                                                     "*", juce::File::FollowSymlinks::no);
}

juce::MemoryBlock saved (GreelAudioProcessor& machine)
{
    juce::MemoryBlock block;
    machine.getStateInformation (block);
    return block;
}

// Unlike the fuzzers' check this returns false instead of aborting, so a bad input fails one test
// rather than the whole run; notes 36 to 43 start at samples 0, 8, … 56.
bool finiteBlock (GreelAudioProcessor& machine)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int t = 0; t < 8; ++t)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + t, (juce::uint8) 127), 8 * t);
    machine.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}
} // namespace

TEST (FuzzRegressions, SavedStates)
{
    for (const auto& file : inputs ("fuzz_state"))
    {
        SCOPED_TRACE (file.getFileName());
        GreelAudioProcessor machine;
        machine.prepareToPlay (44100.0, 256);
        // A non-default cell before the snapshot: a refused state that reset the machine to its
        // defaults would then differ from `before`.
        machine.pattern.setCell (3, 7, 99);
        const auto before = saved (machine);
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        machine.setStateInformation (data.getData(), (int) data.getSize());
        // A refused state must leave the saved bytes identical to the snapshot.
        if (file.getFileName().startsWith ("refused-"))
            EXPECT_EQ (saved (machine), before);
        EXPECT_TRUE (finiteBlock (machine));
    }
}

TEST (FuzzRegressions, AudioFiles)
{
    // A fresh temporary name, made into a folder for the renamed copies.
    const auto folder = juce::File::createTempFile ("greel-fuzz-regression");
    folder.createDirectory();
    for (const auto& input : inputs ("fuzz_audiofile"))
    {
        SCOPED_TRACE (input.getFileName());
        GreelAudioProcessor machine;
        machine.prepareToPlay (44100.0, 256);
        // The reader picks its format by extension: try the bytes under every name.
        for (const char* name : { "in.wav", "in.aiff", "in.flac", "in.ogg", "in.mp3" })
        {
            // Every name reuses one machine and overwrites the copy, so each load follows the
            // previous one's.
            const auto file = folder.getChildFile (name);
            ASSERT_TRUE (input.copyFileTo (file));
            const auto sound = greel::readSoundFile (file, 6.0);
            if (sound)
                EXPECT_TRUE (sound->left.empty() || sound->left.size() == sound->mono.size());
            // The machine must play finite audio whether or not the reader accepted the file.
            machine.loadTrackSample (0, file);
            EXPECT_TRUE (finiteBlock (machine));
        }
    }
    folder.deleteRecursively();
}
