#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedBeat.h"

#include <gtest/gtest.h>

namespace
{
// VST3 hosts see each parameter under a 31-bit number made from its string id (31 * h + c over
// its characters); saved automation is keyed on it, so the string ids must never change.
juce::String vst3Number (const char* id)
{
    uint32_t h = 0;
    for (const char* c = id; *c != 0; ++c)
        h = 31u * h + (uint32_t) (unsigned char) *c;
    return juce::String ((int) (h & 0x7fffffffu));
}

// The built bundle, loaded as a host would load it.
struct HostedGreel
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    HostedGreel()
    {
        format.findAllTypesForFile (types, GREEL_VST3_BUNDLE);
        if (types.isEmpty())
            return;
        juce::String error;
        instance = format.createInstanceFromDescription (*types[0], 44100.0, 512, error);
    }
};
} // namespace

TEST (HostedVst3, DescribesTheInstrument)
{
    HostedGreel host;
    ASSERT_EQ (host.types.size(), 1) << GREEL_VST3_BUNDLE;
    const auto& d = *host.types[0];
    EXPECT_EQ (d.name, "QV Greel");
    EXPECT_EQ (d.manufacturerName, "Pellmore Audio");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.category.contains ("Instrument"));
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (HostedVst3, ExposesExactlyTheMachinesParameters)
{
    HostedGreel host;
    ASSERT_NE (host.instance, nullptr);
    const auto& params = host.instance->getParameters();
    // The machine's 73, no MIDI-CC stand-ins; JUCE's VST3 wrapper always appends its own
    // bypass switch, which VST3 hosts expect.
    ASSERT_EQ (params.size(), 74);
    EXPECT_EQ (params[73]->getName (100), "Bypass");
    EXPECT_EQ (host.instance->getBypassParameter(), params[73]);
    const char* first[] = { "tempo", "swing", "grow", "level", "run", "pattern", "length", "sync", "rate",
                            "tune0", "decay0", "tone0", "lvl0", "pan0", "mute0", "solo0", "voice0", "tune1" };
    for (int i = 0; i < (int) std::size (first); ++i)
    {
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), vst3Number (first[i])) << first[i];
    }
    auto* last = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[72]);
    EXPECT_EQ (last->getParameterID(), vst3Number ("voice7"));
    EXPECT_EQ (params[72]->getName (100), "Perc sound");
}

TEST (HostedVst3, AcceptsStereoAndRefusesMonoAndSurround)
{
    HostedGreel host;
    ASSERT_NE (host.instance, nullptr);
    auto& plugin = *host.instance;
    auto layoutWith = [] (const juce::AudioChannelSet& out) {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (out);
        return layout;
    };
    EXPECT_TRUE (plugin.setBusesLayout (layoutWith (juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (plugin.setBusesLayout (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (plugin.setBusesLayout (layoutWith (juce::AudioChannelSet::create5point1())));
    EXPECT_EQ (plugin.getMainBusNumOutputChannels(), 2);
}

// This test program is no host JUCE names, so the plug-in takes the position for its input:
// the kick plays every beat, 22050 samples apart, each start delayed by the latency.
TEST (HostedVst3, PlaysTheBeatOnItsSamplesAfterTheReportedLatency)
{
    int latency = 0;
    const auto onsets = onsetsOf (playHostedKick (0.0, latency));
    EXPECT_EQ (latency, 66); // 1.5 ms at 44.1 kHz
    ASSERT_GE (onsets.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (onsets[k], 22050 * (long) k + latency) << k;
}
