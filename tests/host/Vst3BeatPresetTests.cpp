// Each beat's .vstpreset, opened through JUCE's VST3 hosting as a host's preset browser opens one,
// hands the built plug-in the very state its beat file makes.
#include "tests/support/SourceBeats.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
// Opens a .vstpreset file in the hosted plug-in the way JUCE's VST3 hosting offers it.
bool openPresetFile (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (const juce::MemoryBlock& f) : file (f) {}
        void visitVST3Client (const VST3Client& client) override { opened = client.setPreset (file); }
        const juce::MemoryBlock& file;
        bool opened = false;
    } visitor (file);
    plugin.getExtensions (visitor);
    return visitor.opened;
}

// The processor's own state as the hosted plug-in gives it: JUCE's hosting keeps it Base64 in its
// XML, and JUCE's VST3 wrapper follows the plug-in's block with data of its own, ending in a name.
juce::MemoryBlock processorState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hosted, component;
    plugin.getStateInformation (hosted);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hosted.getData(), (int) hosted.getSize());
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};
    component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    return component;
}
} // namespace

TEST (HostedVst3BeatPresets, EveryVstPresetLoadsItsBeatsState)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, GREEL_VST3_BUNDLE);
    ASSERT_EQ (types.size(), 1);
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 44100.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    const auto beats = sourceBeats();
    ASSERT_GE (beats.size(), 24u);
    const juce::String trailerName ("JUCEPrivateData");
    for (const auto& source : beats)
    {
        juce::MemoryBlock file;
        ASSERT_TRUE (juce::File (GREEL_VST3_PRESETS).getChildFile (source.beat.name + ".vstpreset").loadFileAsData (file))
            << source.beat.name;
        ASSERT_TRUE (openPresetFile (*plugin, file)) << source.beat.name;

        // The beat's block, then the wrapper's: eight zero bytes, its data, their size, its name.
        const auto state = processorState (*plugin);
        const auto& expected = source.beat.state;
        ASSERT_GT (state.getSize(), expected.getSize() + 16 + trailerName.length()) << source.beat.name;
        EXPECT_EQ (juce::MemoryBlock (state.getData(), expected.getSize()), expected) << source.beat.name;
        const auto* tail = static_cast<const char*> (state.getData()) + expected.getSize();
        const auto tailSize = state.getSize() - expected.getSize();
        EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (tail), 0) << source.beat.name;
        EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt64 (tail + tailSize - trailerName.length() - 8),
                   tailSize - 16 - (size_t) trailerName.length())
            << source.beat.name;
        EXPECT_EQ (juce::String (tail + tailSize - trailerName.length(), (size_t) trailerName.length()), trailerName)
            << source.beat.name;
    }
}
