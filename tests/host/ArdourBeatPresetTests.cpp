// A beat chosen from the LV2's preset list in Ardour 7 headless plays in the session: the export
// follows the beat as the machine plays it following a 120 bpm transport, and the reopened session
// plays it again.
#include "ArdourSession.h"
#include "tests/support/SourceBeats.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr double rate = 48000.0;
constexpr double samplesPerBeat = rate / 2.0; // 120 bpm
constexpr int window = 480; // 10 ms

// The beat following a 120 bpm transport from its start in the machine itself, with the session's
// region notes (the Rim on the off-beats 0.5 to 7.5), on the timeline: hits on their grid times
// (the limiter's delay taken off).
std::vector<float> playedOnTheTimeline (const juce::MemoryBlock& state, size_t samples)
{
    struct Head : juce::AudioPlayHead
    {
        PositionInfo info;
        juce::Optional<PositionInfo> getPosition() const override { return info; }
    } head;
    GreelAudioProcessor machine;
    machine.setStateInformation (state.getData(), (int) state.getSize());
    // This program's name makes the machine take it for Ardour; the play head here is the input's.
    machine.hostPositionOf = greel::PositionOf::input;
    machine.setPlayHead (&head);
    constexpr int block = 1024;
    machine.prepareToPlay (rate, block);
    const auto latency = (size_t) machine.getLatencySamples();
    head.info.setBpm (120.0);
    head.info.setIsPlaying (true);
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (double ppq = 0.0; left.size() < samples + latency; ppq += block / samplesPerBeat)
    {
        head.info.setPpqPosition (ppq);
        midi.clear();
        for (int beat = 0; beat <= 7; ++beat)
        {
            const auto at = (long) ((beat + 0.5) * samplesPerBeat) - (long) left.size();
            if (at >= 0 && at < block)
                midi.addEvent (juce::MidiMessage::noteOn (1, 42, (juce::uint8) 100), (int) at);
        }
        machine.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return { left.begin() + (long) latency, left.begin() + (long) (latency + samples) };
}

// The loudness of each 10 ms.
std::vector<double> envelope (const std::vector<float>& signal)
{
    std::vector<double> out;
    for (size_t start = 0; start + window <= signal.size(); start += window)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i)
            sum += (double) signal[i] * signal[i];
        out.push_back (std::sqrt (sum / window));
    }
    return out;
}

double correlation (const std::vector<double>& a, const std::vector<double>& b)
{
    const auto n = std::min (a.size(), b.size());
    double ma = 0.0, mb = 0.0;
    for (size_t i = 0; i < n; ++i)
        ma += a[i] / n, mb += b[i] / n;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt (aa * bb);
}
} // namespace

TEST (ArdourHeadless, Lv2BeatFromThePresetListPlaysInASession)
{
    const auto beats = sourceBeats();
    const auto chosen = std::find_if (beats.begin(), beats.end(), [] (const SourceBeat& b) { return b.file == "boom-bap"; });
    ASSERT_NE (chosen, beats.end());
    const auto label = chosen->beat.name.toStdString();
    const auto run = runArdour ({ "steady", "LV2", rate, 4.1, true, label.c_str() });
    reportDeaths (run);
    ASSERT_TRUE (run.output.contains ("GREEL-DONE")) << run.output;
    ASSERT_FALSE (run.first.empty()) << run.output;

    const auto exported = envelope (run.first[0]);
    const auto played = envelope (playedOnTheTimeline (chosen->beat.state, run.first[0].size()));
    GreelAudioProcessor fresh;
    juce::MemoryBlock defaultBeat;
    fresh.getStateInformation (defaultBeat);
    const auto other = envelope (playedOnTheTimeline (defaultBeat, run.first[0].size()));

    // Within a few samples of each hit (Ardour rounds its positions): the loudness of every 10 ms
    // follows the beat, and not another one.
    EXPECT_GT (correlation (exported, played), 0.99);
    EXPECT_LT (correlation (exported, other), 0.5);

    ASSERT_FALSE (run.reopened.empty()) << run.output;
    const auto firstSound = [] (const std::vector<float>& take) {
        return std::find_if (take.begin(), take.end(), [] (float x) { return std::abs (x) > 1.0e-6f; }) - take.begin();
    };
    const auto downbeat = firstSound (run.first[0]), downbeatReopened = firstSound (run.reopened[0]);
    if (downbeat == downbeatReopened)
    {
        EXPECT_EQ (run.reopened, run.first);
        return;
    }
    // Ardour started one of the two takes without its count-in, and that downbeat came up to the
    // latency late (docs/hosts.md): the rest follows the beat as closely.
    std::printf ("Ardour started one take without its count-in: downbeats at %ld and %ld\n", (long) downbeat, (long) downbeatReopened);
    EXPECT_LE (std::abs (downbeatReopened - downbeat), run.latency + 8);
    EXPECT_GT (correlation (envelope (run.reopened[0]), played), 0.99);
}
