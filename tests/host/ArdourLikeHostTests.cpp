// Built as a program whose name JUCE recognises as Ardour's: the hosted plug-in must take the
// play head's position for that of its output, as Ardour hands it out.
#include "HostedBeat.h"

#include <gtest/gtest.h>

TEST (ArdourLikeHost, RecognisedAsAHostThatHandsOutTheOutputPosition)
{
    EXPECT_TRUE (juce::PluginHostType().isArdour()) << juce::PluginHostType::getHostPath();
}

// The host starts a beat before the bar, its position that of the plug-in's output: the kick
// comes out exactly on every beat, the latency already made up.
TEST (ArdourLikeHost, KickComesOutOnTheBeatWithTheLatencyMadeUp)
{
    int latency = 0;
    const auto onsets = onsetsOf (playHostedKick (-1.0, latency));
    EXPECT_EQ (latency, 66);
    ASSERT_GE (onsets.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (onsets[k], 22050 * (long) (k + 1)) << k;
}
