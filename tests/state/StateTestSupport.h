/*
 * Shared helpers for the state tests: they create a processor, save and load its state as a memory
 * block, and turn that block into XML text or a ValueTree and back, so a test can inspect or
 * hand-edit a saved document. blockFromText and textOf agree on one container layout: a 32-bit
 * magic, a 32-bit byte length, the UTF-8 text and a trailing zero byte. Parameter helpers work in
 * plain values, not the normalised 0..1 range, and TempFolder supplies WAV files that vanish with
 * it.
 */
#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

namespace statetest
{
inline std::unique_ptr<GreelAudioProcessor> makeMachine() { return std::make_unique<GreelAudioProcessor>(); }

inline juce::MemoryBlock save (GreelAudioProcessor& machine)
{
    juce::MemoryBlock block;
    machine.getStateInformation (block);
    return block;
}

inline void load (GreelAudioProcessor& machine, const juce::MemoryBlock& block)
{
    machine.setStateInformation (block.getData(), (int) block.getSize());
}

// The container written by hand: magic "VC2!", text length, text, a zero byte.
inline juce::MemoryBlock blockFromText (const juce::String& xml)
{
    juce::MemoryOutputStream out;
    // MemoryOutputStream writes ints little-endian, so the magic lands in the byte order the
    // existing comment names.
    out.writeInt (0x21324356);
    // The length counts UTF-8 bytes, not characters, so "é" adds 2.
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::String textOf (const juce::MemoryBlock& block)
{
    // The length sits at offset 4 as a little-endian int, matching writeInt above, and the text
    // starts at offset 8; the trailing zero byte lies outside the counted length.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) length);
}

// The saved document as a tree, and back to a block.
inline juce::ValueTree treeOf (const juce::MemoryBlock& block)
{
    auto xml = juce::parseXML (textOf (block));
    // Text that does not parse gives an invalid tree instead of a null dereference, so a test can
    // still call hasProperty on the result.
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

inline juce::MemoryBlock blockFromTree (const juce::ValueTree& tree)
{
    // The tree must be valid, because createXml's result is dereferenced without a check.
    return blockFromText (tree.createXml()->toString (juce::XmlElement::TextFormat().singleLine()));
}

inline float plainValue (GreelAudioProcessor& machine, const juce::String& id)
{
    auto* p = machine.apvts.getParameter (id);
    // getValue is normalised; convertFrom0to1 maps it back into the parameter's own range.
    return p->convertFrom0to1 (p->getValue());
}

inline void setPlain (GreelAudioProcessor& machine, const juce::String& id, float value)
{
    auto* p = machine.apvts.getParameter (id);
    // Goes through setValueNotifyingHost, so listeners see the change just as if a user had made
    // it.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// The saving rule worked independently: scale in float, clamp to +-32767, truncate toward zero.
inline short expectedSixteenBit (float x)
{
    // Example: 0.5 gives 16383.5, which truncates to 16383; -0.5 gives -16383, because truncation
    // goes toward zero; 1.2 clamps to 32767.
    float v = x * 32767;
    v = v > 32767.0f ? 32767.0f : v < -32767.0f ? -32767.0f : v;
    return (short) (v < 0 ? -std::floor (-v) : std::floor (v));
}

// Little-endian 16-bit samples as Base64, independent of the machine's encoder.
inline juce::String base64Of (const std::vector<short>& samples)
{
    juce::MemoryOutputStream out;
    for (auto s : samples)
        out.writeShort (s);
    return juce::Base64::toBase64 (out.getData(), out.getDataSize());
}

class TempFolder
{
public:
    TempFolder() : folder (juce::File::createTempFile ("greel-state-test")) { folder.createDirectory(); }
    // Removes every file a test wrote into the folder.
    ~TempFolder() { folder.deleteRecursively(); }

    // A 32-bit float WAV keeps every written value exactly.
    juce::File wav (const juce::String& name, const std::vector<std::vector<float>>& channels, double rate) const
    {
        auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels.size(), 32, {}, 0));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
        // return void.
        EXPECT_NE (writer, nullptr);
        std::vector<const float*> pointers;
        for (const auto& c : channels)
            pointers.push_back (c.data());
        // Every channel is written with the length of channels[0].
        writer->writeFromFloatArrays (pointers.data(), (int) channels.size(), (int) channels[0].size());
        // The writer's destructor at scope end finishes the WAV header, so the file is complete by
        // the time the caller uses it.
        return file;
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};
} // namespace statetest
