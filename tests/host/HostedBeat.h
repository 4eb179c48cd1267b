#pragma once

#include "Onsets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Plays the built VST3's default kick (short, everything else muted) for a host whose play head
// starts at startPpq and moves with the blocks, at 44.1 kHz; returns the left channel as the
// host receives it, and the latency the plug-in reported.
inline std::vector<float> playHostedKick (double startPpq, int& latency)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, GREEL_VST3_BUNDLE);
    if (types.isEmpty())
        return {};
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 44100.0, 512, error);
    if (plugin == nullptr)
        return {};

    auto& params = plugin->getParameters();
    // Host order: nine globals, then eight per track (tune, decay, tone, lvl, pan, mute, solo, voice).
    auto trackParam = [&] (int track, int k) { return params[9 + 8 * track + k]; };
    params[2]->setValue (0.0f);            // greels off: only the planted beat
    trackParam (0, 1)->setValue (0.0f);    // the shortest kick decay
    trackParam (0, 7)->setValue (0.5f);    // voice 3 of 0..6: "LINN", a short kick
    for (int t : { 1, 2, 3 })
        trackParam (t, 5)->setValue (1.0f); // mute all but the kick

    struct PlayingHead : juce::AudioPlayHead
    {
        juce::AudioPlayHead::PositionInfo info;
        juce::Optional<PositionInfo> getPosition() const override { return info; }
    } head;
    head.info.setBpm (120.0);
    head.info.setIsPlaying (true);
    head.info.setPpqPosition (startPpq);
    plugin->setPlayHead (&head);
    plugin->prepareToPlay (44100.0, 512);
    // The plug-in announces its latency through the host's message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    latency = plugin->getLatencySamples();

    std::vector<float> out;
    for (int b = 0; b < 200; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        head.info.setPpqPosition (*head.info.getPpqPosition() + 512.0 / 44100.0 * 2.0);
    }
    plugin->releaseResources();
    return out;
}
