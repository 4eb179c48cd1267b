#include "presets/VstPresetFile.h"

namespace greel
{
juce::String vst3ComponentClassId()
{
    // JUCE declares the processor's ID as the four 32-bit words 0xABCDEF01, 0x9182FAEB, the
    // manufacturer code and the plug-in code, each written most significant byte first.
    const juce::uint32 words[] = { 0xABCDEF01u, 0x9182FAEBu, (juce::uint32) JucePlugin_ManufacturerCode,
                                   (juce::uint32) JucePlugin_PluginCode };
    juce::String id;
    for (auto word : words)
        id << juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();
    return id;
}

juce::MemoryBlock vstPresetFile (const juce::String& classId, const juce::MemoryBlock& state)
{
    // Every number little-endian; offsets and sizes are 64-bit.
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1); // format version
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (headerSize + (juce::int64) state.getSize()); // where the chunk list starts
    out.write (state.getData(), state.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4); // the processor's state
    out.writeInt64 (headerSize);
    out.writeInt64 ((juce::int64) state.getSize());
    return out.getMemoryBlock();
}
} // namespace greel
