// A replaced kit is freed on the message thread once its grace period is over. A voice may play a
// slice for longer than that (a four-second sound an octave down lasts eight), so no voice may
// keep a replaced kit past the first block that sees the replacement.
#include "StressSupport.h"

#include <gtest/gtest.h>

namespace
{
bool anyVoiceUses (const GreelAudioProcessor& machine, const greel::Kit* kit)
{
    for (const auto& voice : machine.engine.voices)
        if (voice.active && voice.kit == kit)
            return true;
    return false;
}

void render (GreelAudioProcessor& machine, int blocks, int note = -1)
{
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (note >= 0 && b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        machine.processBlock (buffer, midi);
    }
}
} // namespace

TEST (KitLifetime, NoVoiceKeepsAKitThatWasReplacedOrCleared)
{
    for (bool replace : { true, false })
    {
        GreelAudioProcessor machine;
        machine.prepareToPlay (44100.0, 512);
        auto* tune = machine.apvts.getParameter ("tune0");
        tune->setValueNotifyingHost (tune->convertTo0to1 (-12.0f));
        auto* voice = machine.apvts.getParameter ("voice0");
        voice->setValueNotifyingHost (voice->convertTo0to1 (6.0f));

        machine.installTrackSample (0, stress::burst (4 * 44100, 4 * 44100, 0.8f, 1), 44100.0, "long", {}, {});
        const auto* first = machine.trackKitPtrs[0].load();
        render (machine, 10, 36);
        ASSERT_TRUE (anyVoiceUses (machine, first));

        if (replace)
            machine.installTrackSample (0, stress::burst (44100, 44100, 0.8f, 2), 44100.0, "short", {}, {});
        else
            machine.clearTrackSample (0);

        render (machine, 1);
        EXPECT_FALSE (anyVoiceUses (machine, first)) << replace;
    }
}

TEST (KitLifetime, AVoiceOnAKitThatIsStillPublishedPlaysOn)
{
    GreelAudioProcessor machine;
    machine.prepareToPlay (44100.0, 512);
    auto* voice = machine.apvts.getParameter ("voice0");
    voice->setValueNotifyingHost (voice->convertTo0to1 (6.0f));
    machine.installTrackSample (0, stress::burst (44100, 44100, 0.8f, 1), 44100.0, "kick", {}, {});
    const auto* kick = machine.trackKitPtrs[0].load();
    render (machine, 4, 36);
    // Another track's new sound and a preview leave the kick's voice alone.
    machine.installTrackSample (3, stress::burst (44100, 44100, 0.8f, 2), 44100.0, "hat", {}, {});
    machine.previewKitHandOver (machine.trackKits[3]);
    render (machine, 4);
    EXPECT_TRUE (anyVoiceUses (machine, kick));
}
