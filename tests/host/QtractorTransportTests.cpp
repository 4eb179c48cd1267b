// Qtractor 0.9.31 under a virtual display on a private JACK server (dummy driver, 48 kHz,
// 1024-frame periods), following JACK's transport, the machine on a MIDI track of a session the
// test writes, beside an audio track with a click on each of Qtractor's beats, in the other
// channel. Qtractor's own beat is its click, whatever JACK's frame says: Qtractor does not follow
// a skip of the frame after an xrun at once. It does not compensate the plug-in's latency (72
// samples at 48 kHz): each kick is heard that long after its click.
#include "JackTransportSession.h"
#include "KickOnlyState.h"
#include "Onsets.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int period = 1024;
constexpr int latency = 72;

// A click (a few samples at full scale) on the right channel at each beat. Qtractor does not play
// the first samples of a clip at the timeline's start: the clicks begin on the second beat.
int64_t writeClicks (const juce::File& file, double bpm, double seconds)
{
    const auto samples = (int64_t) (seconds * 48000.0);
    juce::AudioBuffer<float> buffer (2, (int) samples);
    buffer.clear();
    const double beat = 60.0 / bpm * 48000.0;
    for (double at = beat; at + 8.0 < (double) samples; at += beat)
        for (int i = 0; i < 8; ++i)
            buffer.setSample (1, (int) std::lround (at) + i, 0.9f);
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
    if (writer == nullptr)
        return 0;
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return samples;
}

std::vector<long> clicksOf (const std::vector<float>& right)
{
    std::vector<long> clicks;
    for (size_t i = 1; i < right.size(); ++i)
        if (right[i] > 0.5f && right[i - 1] <= 0.5f)
            clicks.push_back ((long) i);
    return clicks;
}
} // namespace

// From bar 1 and after a locate to bar 2 while rolling, at 120 bpm in 4/4 and 100 bpm in 3/4:
// every kick from the second beat on the latency after one of Qtractor's clicks, within 8
// samples where the server neither reported an xrun nor skipped since the kick before, else within
// the slack measured for the hosts (JackTake::skipSlack); every click but the first after the
// locate (which Qtractor tells of a block late) with its kick.
TEST (QtractorOnJackTransport, EveryKickTheLatencyAfterQtractorsBeat)
{
    struct Case { double bpm; int beatsPerBar; };
    for (const auto c : { Case { 120.0, 4 }, Case { 100.0, 3 } })
    {
        SCOPED_TRACE (testing::Message() << c.bpm << " bpm in " << c.beatsPerBar << "/4");
        juce::TemporaryFile clicksFile (".wav");
        const auto clickSamples = writeClicks (clicksFile.getFile(), c.bpm, 12.0);
        ASSERT_GT (clickSamples, 0);
        const juce::String script = "map 1 " + juce::String (c.bpm) + " " + juce::String (c.beatsPerBar)
                                  + " 4\nat 0.3 start\nat 4.5 locate 2\nat 7.0 quit\n";
        const auto take = playInQtractor (script, kickOnlyState (false, true), clicksFile.getFile(), clickSamples, c.bpm, c.beatsPerBar, period);
        ASSERT_TRUE (take.output.isEmpty()) << take.output;
        if (take.deaths > 0)
            std::printf ("jackd or Qtractor died in %d takes, run afresh\n", take.deaths);

        const auto kicks = onsetsOf (take.left);
        const auto clicks = clicksOf (take.right);
        ASSERT_GE (clicks.size(), 8u);
        ASSERT_GE (kicks.size(), clicks.size() - 1);
        size_t matched = 0, clean = 0;
        long previous = 0;
        for (const long kick : kicks)
        {
            if (kick < clicks.front() - latency - 8)
                continue; // the downbeat, before the first click
            const auto click = std::min_element (clicks.begin(), clicks.end(), [&] (long a, long b) { return std::abs (kick - a) < std::abs (kick - b); });
            const auto slack = take.skipSlack (previous, kick, period);
            previous = kick;
            const long off = std::abs (kick - *click - latency);
            EXPECT_LE (off, slack.value_or (0) + 8) << "the kick at " << kick << ", the nearest click at " << *click;
            matched += off <= slack.value_or (0) + 8 ? 1 : 0;
            clean += slack.has_value() ? 0 : 1;
        }
        std::printf ("%zu kicks, %zu without an xrun since the one before\n", matched, clean);
        EXPECT_GE (matched + 1, clicks.size()) << "clicks without their kick";
    }
}
