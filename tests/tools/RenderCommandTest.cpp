#include "CliTestSupport.h"

#include "processor/PluginProcessor.h"
#include "tools/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
// Renders run in a private folder, as a user's command lines would.
class Render : public ::testing::Test
{
protected:
    juce::File folder = juce::File::createTempFile ("greel-render");
    juce::File before = juce::File::getCurrentWorkingDirectory();

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        folder.setAsCurrentWorkingDirectory();
    }
    void TearDown() override
    {
        before.setAsCurrentWorkingDirectory();
        folder.deleteRecursively();
    }

    clitest::Wav render (std::vector<std::string> words, const std::string& out = "beat.wav")
    {
        words.insert (words.begin(), "render");
        words.insert (words.end(), { "--out", out });
        const auto run = clitest::greel (words);
        EXPECT_EQ (run.code, 0) << run.err;
        said = run.out;
        return clitest::readWav (folder.getChildFile (out));
    }

    std::string said;
};

// Only the kick, planted at the given steps at full strength, nothing grown and no effects.
std::vector<std::string> kicksOn (std::initializer_list<int> steps)
{
    std::string cells (256, '0');
    for (const int step : steps)
        cells.replace ((size_t) (2 * step), 2, "7f");
    return { "--pattern", cells, "--effects", std::string (128, '0'), "--set", "grow=0" };
}

std::vector<std::string> operator+ (std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// The machine played whole in memory and cut to length, as a render used to be made: the
// streamed file holds exactly these samples, whatever the block size.
TEST_F (Render, TheStreamedFileHoldsTheSamplesOfTheMachinePlayedWhole)
{
    for (const int block : { 300, 4096 })
    {
        SCOPED_TRACE (block);
        const auto wav = render ({ "--bars", "2", "--block", std::to_string (block) });

        GreelAudioProcessor machine;
        machine.apvts.getParameter ("run")->setValueNotifyingHost (1.0f);
        machine.apvts.getParameter ("sync")->setValueNotifyingHost (0.0f);
        machine.prepareToPlay (44100.0, block);
        const int latency = machine.getLatencySamples();
        // Two bars of 16 sixteenths at the default 100 bpm: 8 x 60 / 100 s = 4.8 s.
        const int wanted = 211680;
        juce::AudioBuffer<float> whole (2, wanted + latency + block), part (2, block);
        juce::MidiBuffer midi;
        for (int at = 0; at < wanted + latency; at += block)
        {
            machine.processBlock (part, midi);
            for (int c = 0; c < 2; ++c)
                whole.copyFrom (c, at, part, c, 0, block);
        }

        ASSERT_EQ (wav.samples.getNumSamples(), wanted);
        int differing = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < wanted; ++i)
                differing += wav.samples.getSample (c, i) != whole.getSample (c, i + latency) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}

// The hits counted are those the file holds; the downbeat of the bar after the end is not one.
TEST_F (Render, TheSummaryCountsWhatIsHeard)
{
    struct Case
    {
        std::vector<std::string> words;
        const char* says;
    };
    // At 120 bpm a bar of 16 sixteenths lasts 2 s, its ninth step starts at 1 s.
    const Case cases[] = {
        { kicksOn ({ 0 }) + std::vector<std::string> { "--bars", "1" }, "beat.wav: 1 bar of 4/4, 2.000 s at 44100 Hz, 1 hit\n" },
        { kicksOn ({ 3 }) + std::vector<std::string> { "--bars", "1" }, "beat.wav: 1 bar of 4/4, 2.000 s at 44100 Hz, 1 hit\n" },
        { kicksOn ({ 0, 8 }) + std::vector<std::string> { "--bars", "2" }, "beat.wav: 2 bars of 4/4, 4.000 s at 44100 Hz, 4 hits\n" },
        { kicksOn ({ 0, 8 }) + std::vector<std::string> { "--seconds", "1" }, "beat.wav: 1.000 s at 44100 Hz, 1 hit\n" },
        { kicksOn ({ 0, 8 }) + std::vector<std::string> { "--bars", "1", "--tail", "0.5" },
          "beat.wav: 1 bar of 4/4, 2.000 s + 0.500 s ringing out at 44100 Hz, 2 hits\n" },
        { kicksOn ({ 0 }) + std::vector<std::string> { "--bars", "3", "--set", "run=0" }, "beat.wav: 3 bars of 4/4, 6.000 s at 44100 Hz, 0 hits\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.says);
        render (c.words + std::vector<std::string> { "--set", "tempo=120" });
        EXPECT_EQ (said, c.says);
    }
}

// A kick on step 13 whose ring outlasts the bar many times over, at 200 bpm (a bar of 1.2 s,
// 52 920 samples): nothing plays on the first step, so without the ring the file starts silent.
TEST_F (Render, ATailRingsOutAndALoopCarriesItIntoItsStart)
{
    const auto ringing = kicksOn ({ 12 }) + std::vector<std::string> { "--set", "decay0=1", "--set", "tempo=200", "--bars", "1" };
    const int length = 52920;
    const auto plain = render (ringing, "plain.wav");
    const auto tailed = render (ringing + std::vector<std::string> { "--tail", "10" }, "tailed.wav");
    const auto looped = render (ringing + std::vector<std::string> { "--loop" }, "looped.wav");

    ASSERT_EQ (plain.samples.getNumSamples(), length);
    ASSERT_EQ (tailed.samples.getNumSamples(), length + 441000);
    ASSERT_EQ (looped.samples.getNumSamples(), length);
    EXPECT_EQ (tailed.samples.getMagnitude (length + 441000 - 44100, 44100), 0.0f) << "it rang out within the tail";

    for (int c = 0; c < 2; ++c)
    {
        const auto* cut = plain.samples.getReadPointer (c);
        const auto* tail = tailed.samples.getReadPointer (c);
        const auto* loop = looped.samples.getReadPointer (c);
        // The tail continues the beat as it was; the loop is the beat with every later bar's
        // share of the ring laid over it.
        for (int i = 0; i < length - 2000; ++i)
            ASSERT_EQ (tail[i], cut[i]) << i;
        for (int i = 0; i < length; ++i)
        {
            float ring = 0.0f;
            for (int k = length + i; k < tailed.samples.getNumSamples(); k += length)
                ring += tail[k];
            ASSERT_NEAR (loop[i], tail[i] + ring, 1e-6f) << i;
        }

        // The seam: from the last sample to the first no bigger a step than the wave takes anyway.
        float steepest = 0.0f;
        for (int i = length - 100; i < length; ++i)
            steepest = std::max (steepest, std::abs (loop[i] - loop[i - 1]));
        EXPECT_LE (std::abs (loop[0] - loop[length - 1]), 2.0f * steepest);
        EXPECT_EQ (cut[0], 0.0f);
        EXPECT_GT (std::abs (cut[length - 1]), 10.0f * steepest) << "cut off, the same beat clicks at its seam";
    }
}

// Every depth read back by JUCE and by sox (which warns at a header it finds wanting); 16 bits
// dither with triangular noise of one step either way.
TEST_F (Render, EachDepthHasAHeaderEveryReaderTakes)
{
    const auto reference = render ({ "--bars", "1" }, "32.wav");
    struct Case
    {
        const char* bits;
        unsigned short formatTag;
        bool floating;
        float step; // the largest difference from the float render: a step and a half with dither
        const char* encoding;
    };
    const Case cases[] = {
        { "16", 1, false, 1.5001f / 32768.0f, "16-bit Signed Integer PCM" },
        { "24", 0xfffe, false, 0.5001f / 8388608.0f, "24-bit Signed Integer PCM" },
        { "32", 3, true, 0.0f, "32-bit Floating Point PCM" },
    };
    ASSERT_EQ (std::system ("command -v sox > /dev/null"), 0) << "scripts/install-deps.sh installs sox";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bits);
        const auto name = std::string (c.bits) + "-bits.wav";
        const auto wav = render ({ "--bars", "1", "--bits", c.bits }, name);
        EXPECT_EQ (wav.bits, (unsigned) std::stoi (c.bits));
        EXPECT_EQ (wav.floating, c.floating);
        ASSERT_EQ (wav.samples.getNumSamples(), reference.samples.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < wav.samples.getNumSamples(); ++i)
                ASSERT_LE (std::abs (wav.samples.getSample (ch, i) - reference.samples.getSample (ch, i)), c.step) << i;

        juce::MemoryBlock bytes;
        folder.getChildFile (name).loadFileAsData (bytes);
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (static_cast<const char*> (bytes.getData()) + 20), c.formatTag);

        const auto told = folder.getChildFile ("sox.txt").getFullPathName();
        std::system (("sox --i " + name + " > " + told.toStdString() + " 2>&1").c_str());
        const auto text = juce::File (told).loadFileAsString();
        EXPECT_TRUE (text.contains (c.encoding)) << text;
        EXPECT_FALSE (text.containsIgnoreCase ("warn")) << text;
    }

    // Silence at 16 bits: the sum of two uniform values, rounded, is 0 three times in four and
    // +1 or -1 one time in eight each (the triangle's area beyond half a step), never more.
    const auto quiet = render ({ "--bars", "1", "--bits", "16", "--set", "run=0" }, "quiet.wav");
    std::map<int, int> seen;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < quiet.samples.getNumSamples(); ++i)
            ++seen[(int) std::lround (quiet.samples.getSample (ch, i) * 32768.0f)];
    const double all = 2.0 * quiet.samples.getNumSamples();
    EXPECT_EQ (seen.size(), 3u);
    EXPECT_NEAR (seen[0] / all, 0.75, 0.01);
    EXPECT_NEAR (seen[1] / all, 0.125, 0.01);
    EXPECT_NEAR (seen[-1] / all, 0.125, 0.01);
}

// A file past the 4 GiB a RIFF size counts is RF64, its length in the ds64 chunk.
TEST (WavHeader, AFileOver4GiBIsRf64)
{
    for (const uint64_t frames : { uint64_t (536870000), uint64_t (600000000) })
    {
        SCOPED_TRACE (frames);
        auto* header = new juce::MemoryOutputStream();
        greel::cli::WavWriter (*header, 48000.0, 32, frames);
        const bool big = frames * 8 > 0xffffffffu - 100;
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (header->getData()), 4), big ? "RF64" : "RIFF");
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
            new juce::MemoryInputStream (header->getMemoryBlock(), true), true));
        delete header;
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) frames);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_TRUE (reader->usesFloatingPointData);
    }
}
} // namespace
