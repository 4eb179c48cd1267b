/*
 * Helpers for the stress and kit-lifetime tests. burst makes repeatable decaying noise, writeWav
 * turns it into files, and withLegacySound adds machine-wide sound attributes to a saved state.
 * saved and stateDifferences capture states and explain how two of them differ. allVoicesIdle
 * reads the engine's voices and the preview hit to tell when sound has stopped. States are read
 * with AudioProcessor's XML-in-binary helpers, so every block handled here must be in that format.
 */
#pragma once

#include "processor/AudioFileReading.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

namespace stress
{
// Test sounds: decaying noise bursts, so analysis and trimming have something to find.
inline std::vector<float> burst (int length, int period, float level, uint32_t seed)
{
    std::vector<float> samples ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        // A linear congruential step that wraps modulo 2^32 through uint32 arithmetic, so one seed
        // always gives the same burst.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits scale to [0, 1) and then map to [-1, 1).
        const float noise = (float) (seed >> 8) / (float) (1u << 24) * 2.0f - 1.0f;
        // The envelope restarts every period samples and falls to 1/e after 10 % of it; with
        // period 2000, sample 200 is scaled by about 0.368.
        samples[(size_t) i] = level * noise * std::exp (-(float) (i % period) / (0.1f * (float) period));
    }
    return samples;
}

inline juce::File writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate,
                            int bits = 16)
{
    file.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels.size(), bits, {}, 0));
    std::vector<const float*> pointers;
    for (const auto& c : channels)
        pointers.push_back (c.data());
    writer->writeFromFloatArrays (pointers.data(), (int) channels.size(), (int) channels[0].size());
    return file;
}

// A saved state of this machine with an older machine-wide sound added, as older versions wrote it.
inline juce::MemoryBlock withLegacySound (const juce::MemoryBlock& saved, const std::vector<float>& left,
                                          const std::vector<float>* right)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    auto base64 = [] (const std::vector<float>& samples) {
        juce::MemoryOutputStream out;
        for (auto x : samples)
            out.writeShort ((short) juce::jlimit (-32767.0f, 32767.0f, x * 32767.0f));
        return juce::Base64::toBase64 (out.getData(), out.getDataSize());
    };
    xml->setAttribute ("sound", base64 (left));
    if (right != nullptr)
        xml->setAttribute ("soundRight", base64 (*right));
    // The rate and name are set the same way whether or not a right channel is given.
    xml->setAttribute ("soundRate", 44100.0);
    xml->setAttribute ("soundName", "old kit");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

inline juce::MemoryBlock saved (GreelAudioProcessor& machine)
{
    juce::MemoryBlock block;
    machine.getStateInformation (block);
    return block;
}

// Names of the attributes and parameter records in which two saved states differ.
inline juce::String stateDifferences (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    auto x = juce::AudioProcessor::getXmlFromBinary (a.getData(), (int) a.getSize());
    auto y = juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
    if (x == nullptr || y == nullptr)
        return "unreadable state";
    juce::StringArray names;
    for (int i = 0; i < juce::jmax (x->getNumAttributes(), y->getNumAttributes()); ++i)
    {
        const auto name = i < x->getNumAttributes() ? x->getAttributeName (i) : y->getAttributeName (i);
        // Attributes are compared as strings by name, so an attribute missing on one side reads as
        // empty.
        if (x->getStringAttribute (name) != y->getStringAttribute (name))
            names.add (name + " (" + juce::String (x->getStringAttribute (name).length()) + " vs "
                       + juce::String (y->getStringAttribute (name).length()) + " chars)");
    }
    for (auto* p : x->getChildIterator())
    {
        // Children are matched by their id attribute, not by position.
        auto* q = y->getChildByAttribute ("id", p->getStringAttribute ("id"));
        // With false, isEquivalentTo also requires the attributes to be in the same order.
        if (q == nullptr || ! p->isEquivalentTo (q, false))
            names.add (p->getStringAttribute ("id") + " " + p->getStringAttribute ("value") + " vs "
                       + (q != nullptr ? q->getStringAttribute ("value") : juce::String ("missing")));
    }
    // If no value differs but the bytes did, the only difference left is attribute order, and that
    // is what gets reported.
    if (names.isEmpty())
    {
        auto order = [] (const juce::XmlElement& e) {
            juce::StringArray list;
            for (int i = 0; i < e.getNumAttributes(); ++i)
                list.add (e.getAttributeName (i));
            return list.joinIntoString (" ");
        };
        names.add ("same content, attribute order [" + order (*x) + "] vs [" + order (*y) + "]");
    }
    return names.joinIntoString (", ");
}

inline bool allVoicesIdle (const GreelAudioProcessor& machine)
{
    for (const auto& voice : machine.engine.voices)
        if (voice.active)
            return false;
    // A preview still playing counts as sound too.
    return ! machine.previewHit.active;
}
} // namespace stress
