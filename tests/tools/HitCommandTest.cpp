/*
 * Runs the tool's hit command through clitest::greel and checks the WAV file it writes: the
 * default format, length and first sample of one voice, what the seconds, rate and pan settings
 * do, and that wrong arguments exit with 2 and leave no file.
 */
#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Takes the words by value so that the command name can be put in front, and returns only the exit
// code: these tests expect 0 on success and 2 for a refused call.
int runHit (std::vector<std::string> words)
{
    words.insert (words.begin(), "hit");
    return clitest::greel (words).code;
}
} // namespace

TEST (HitCommand, WritesTheWholeHitAsFloatStereo)
{
    const juce::TemporaryFile temp (".wav");
    const auto path = temp.getFile().getFullPathName().toStdString();
    ASSERT_EQ (runHit ({ "--track", "0", "--voice", "4", "--out", path }), 0);
    const auto wav = clitest::readWav (temp.getFile());
    EXPECT_EQ (wav.rate, 44100.0);
    EXPECT_EQ (wav.channels, 2u);
    EXPECT_EQ (wav.bits, 32u);
    EXPECT_TRUE (wav.floating);
    // The CR-78 kick ends once e^(-t / 0.22) < 0.0008: t > 0.22 ln 1250 = 1.5688 s, sample 69184.
    EXPECT_NEAR (wav.samples.getNumSamples(), 69185, 1);
    // First sample: model -0.8015943 through the 8 kHz tone filter, then the centre gain 0.708 cos(pi / 4).
    const double first = -0.8015943 * (1.0 - std::exp (-2.0 * 3.141592653589793 * 8000.0 / 44100.0)) * 0.708 * std::sqrt (0.5);
    EXPECT_NEAR (wav.samples.getSample (0, 0), first, 1e-6);
    // At the default pan both channels get the same gain, so the first left and right samples are
    // equal exactly, not just within a tolerance.
    EXPECT_EQ (wav.samples.getSample (1, 0), wav.samples.getSample (0, 0));
}

TEST (HitCommand, StopsAtSecondsAndTakesTheSettings)
{
    const juce::TemporaryFile temp (".wav");
    const auto path = temp.getFile().getFullPathName().toStdString();
    ASSERT_EQ (runHit ({ "--track", "3", "--voice", "1", "--decay", "4", "--pan", "1", "--rate", "48000",
                         "--seconds", "0.5", "--out", path }),
               0);
    const auto wav = clitest::readWav (temp.getFile());
    EXPECT_EQ (wav.rate, 48000.0);
    // 0.5 s at 48000 Hz is exactly 24000 frames, so --seconds cuts the hit rather than letting it
    // ring out; ASSERT stops the test here so the magnitude checks never read past the end.
    ASSERT_EQ (wav.samples.getNumSamples(), 24000);
    // Hard right: the left gain is cos(pi / 2), zero but for rounding.
    EXPECT_LT (wav.samples.getMagnitude (0, 0, 24000), 1e-6f);
    EXPECT_GT (wav.samples.getMagnitude (1, 0, 24000), 0.1f);
}

TEST (HitCommand, RefusesWrongCalls)
{
    const juce::TemporaryFile temp (".wav");
    const auto path = temp.getFile().getFullPathName().toStdString();
    // Here no --out is given at all.
    EXPECT_EQ (runHit ({ "--track", "0", "--voice", "0" }), 2);
    EXPECT_EQ (runHit ({ "--track", "8", "--voice", "0", "--out", path }), 2);
    EXPECT_EQ (runHit ({ "--track", "0", "--voice", "7", "--out", path }), 2);
    EXPECT_EQ (runHit ({ "--track", "0", "--voice", "0", "--rate", "0", "--out", path }), 2);
    EXPECT_EQ (runHit ({ "--track", "0", "--voice", "0", "--tune", "high", "--out", path }), 2);
    // TemporaryFile only picks a name, so if the file exists afterwards, one of the refused calls
    // still wrote output.
    EXPECT_FALSE (temp.getFile().exists());
}
