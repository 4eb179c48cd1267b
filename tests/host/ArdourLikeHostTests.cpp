// Built as a program whose name JUCE recognises as Ardour's: the hosted plug-in must take the
// play head's position for that of its output, as Ardour hands it out.
#include "HostedBeat.h"

#include <gtest/gtest.h>

TEST (ArdourLikeHost, RecognisedAsAHostThatHandsOutTheOutputPosition)
{
    EXPECT_TRUE (juce::PluginHostType().isArdour()) << juce::PluginHostType::getHostPath();
}

// The host starts a beat before the bar, its position that of the plug-in's output: the kick
// comes out exactly on every beat, the latency already made up. This host gives no count-in, so
// the beat it starts on (the pattern's last quarter) can only come the latency late, and does.
TEST (ArdourLikeHost, KickComesOutOnTheBeatWithTheLatencyMadeUp)
{
    int latency = 0;
    const auto onsets = onsetsOf (playHostedKick (-1.0, latency));
    EXPECT_EQ (latency, 66);
    ASSERT_GE (onsets.size(), 5u);
    EXPECT_EQ (onsets[0], latency);
    for (size_t k = 1; k < 5; ++k)
        EXPECT_EQ (onsets[k], 22050 * (long) k) << k;
}
