#pragma once

#include "processor/PluginProcessor.h"

#include <vector>

// A play head the test scripts block by block.
struct ScriptedHead : juce::AudioPlayHead
{
    bool present = true; // false: the host gives no position at all
    juce::AudioPlayHead::PositionInfo info;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! present)
            return {};
        return info;
    }
};

// A prepared machine with an empty pattern, driven block by block.
struct Rig
{
    GreelAudioProcessor machine;
    ScriptedHead head;
    double rate;
    int block;
    std::vector<float> left, right; // everything rendered so far

    explicit Rig (double sampleRate = 44100.0, int blockSize = 512) : rate (sampleRate), block (blockSize)
    {
        machine.setPlayHead (&head);
        machine.prepareToPlay (rate, block);
        clearPattern();
        set ("grow", 0.0f);
    }

    void clearPattern()
    {
        for (int i = 0; i < 128; ++i)
        {
            machine.pattern.cells[i].store (0);
            machine.pattern.effects[i].store (0);
        }
    }

    void set (const juce::String& id, float plain)
    {
        auto* p = machine.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // The host plays at bpm from ppq; each block advances the position by exactly one block.
    void hostPlays (double bpm, double ppq)
    {
        head.info.setBpm (bpm);
        head.info.setPpqPosition (ppq);
        head.info.setIsPlaying (true);
    }

    void hostStops() { head.info.setIsPlaying (false); }

    // Processes one block (with optional MIDI), appends the output and advances a playing host.
    void process (const juce::MidiBuffer& midi = {}, int samples = -1)
    {
        const int n = samples < 0 ? block : samples;
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer copy (midi);
        machine.processBlock (buffer, copy);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        if (head.info.getIsPlaying() && head.info.getPpqPosition().hasValue() && head.info.getBpm().hasValue())
            head.info.setPpqPosition (*head.info.getPpqPosition() + n / rate * *head.info.getBpm() / 60.0);
    }

    void processFor (double seconds)
    {
        const int blocks = (int) std::ceil (seconds * rate / block);
        for (int i = 0; i < blocks; ++i)
            process();
    }

    // Samples where sound starts after at least `quiet` silent samples, latency removed.
    std::vector<long> onsets (int quiet = 64) const
    {
        std::vector<long> found;
        int silent = quiet;
        const long latency = machine.getLatencySamples();
        for (size_t i = 0; i < left.size(); ++i)
        {
            const bool sounding = left[i] != 0.0f || right[i] != 0.0f;
            if (sounding && silent >= quiet)
                found.push_back ((long) i - latency);
            silent = sounding ? 0 : silent + 1;
        }
        return found;
    }

    // Hit-log entries written since `from`, oldest first.
    std::vector<int> hitsSince (int from) const
    {
        std::vector<int> entries;
        for (int i = from; i < machine.hitLogCount.load(); ++i)
            entries.push_back (machine.hitLog[i & 127].load());
        return entries;
    }
};

// Short clicks: the rim shot at the shortest decay starts with noise at its very first sample
// and dies within about 20 ms, so every hit shows as a clean onset.
inline void useShortRim (Rig& rig)
{
    rig.set ("voice6", 0.0f);
    rig.set ("decay6", 0.0f);
}

inline juce::MidiBuffer noteOns (std::initializer_list<std::pair<int, int>> notesAtSamples, int velocity = 100)
{
    juce::MidiBuffer midi;
    for (auto [note, sample] : notesAtSamples)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), sample);
    return midi;
}

inline int logTrack (int entry) { return entry & 0xFF; }
inline int logVelocity (int entry) { return (entry >> 8) & 0xFF; }
inline bool logGrown (int entry) { return (entry >> 16) & 1; }
