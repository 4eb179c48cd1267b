/*
 * Checks the processor's fixed answers to a host, which bus layouts it accepts, and the beat that
 * plantClassic writes. Each test builds its own GreelAudioProcessor.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (Processor, HostFacingAnswers)
{
    GreelAudioProcessor machine;
    EXPECT_EQ (machine.getName(), "QV Greel");
    EXPECT_DOUBLE_EQ (machine.getTailLengthSeconds(), 2.0);
    EXPECT_TRUE (machine.acceptsMidi());
    EXPECT_FALSE (machine.producesMidi());
    EXPECT_TRUE (machine.hasEditor());
    EXPECT_EQ (machine.getNumPrograms(), 1);
    EXPECT_EQ (machine.getCurrentProgram(), 0);
    EXPECT_EQ (machine.getProgramName (0), "Default");
    // No input bus at all: zero inputs and one stereo output bus.
    EXPECT_EQ (machine.getTotalNumInputChannels(), 0);
    EXPECT_EQ (machine.getTotalNumOutputChannels(), 2);
    ASSERT_EQ (machine.getBusCount (false), 1);
    EXPECT_EQ (machine.getBus (false, 0)->getName(), "Output");
}

TEST (Processor, OnlyStereoOutputIsAccepted)
{
    GreelAudioProcessor machine;
    struct Case { juce::AudioChannelSet out; juce::AudioChannelSet in; bool accepted; };
    // Any input (none, mono or 5.1) passes with a stereo output; mono, 5.1 and disabled outputs
    // are refused, and below, so is a layout with no output bus at all.
    const Case cases[] = {
        { juce::AudioChannelSet::stereo(), {}, true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1(), true },
        { juce::AudioChannelSet::mono(), {}, false },
        { juce::AudioChannelSet::create5point1(), {}, false },
        { juce::AudioChannelSet::disabled(), {}, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.out);
        // A disabled set stands for no input bus, so it is left out of the layout.
        if (! c.in.isDisabled())
            layout.inputBuses.add (c.in);
        EXPECT_EQ (machine.isBusesLayoutSupported (layout), c.accepted) << c.out.getDescription();
    }
    juce::AudioProcessor::BusesLayout noOutput;
    EXPECT_FALSE (machine.isBusesLayoutSupported (noOutput));
}

TEST (Processor, NewMachinePlantsTheDefaultBeat)
{
    GreelAudioProcessor machine;
    // A cell and an effect are written first, so the test proves plantClassic clears what lies
    // outside its beat rather than only writing over it.
    machine.pattern.setCell (5, 3, 99);
    machine.pattern.setEffect (5, 3, 4);
    machine.plantClassic();
    // Written out by hand: kick on the beats, snare on 2 and 4, hats between, open hat at the end.
    for (int t = 0; t < 8; ++t)
        for (int s = 0; s < 16; ++s)
        {
            int want = 0;
            // For example, track 0 gets steps 0, 4, 8 and 12 at 112 and track 2 gets steps 2, 6,
            // 10 and 14 at 80; tracks 4–7 stay empty.
            if (t == 0 && s % 4 == 0) want = 112;
            if (t == 1 && (s == 4 || s == 12)) want = 100;
            if (t == 2 && s % 4 == 2) want = 80;
            if (t == 3 && s == 15) want = 70;
            EXPECT_EQ (machine.pattern.cell (t, s), want) << t << "," << s;
            EXPECT_EQ (machine.pattern.effect (t, s), 0);
        }
}
