// The library's beats as LV2 presets, seen through lilv as Linux LV2 hosts see them: the bundle
// lists exactly the presets ever shipped under their names, and each one restores, through the
// plug-in's state interface, the very state its beat file makes.
#include "Lv2Host.h"
#include "tests/support/SourceBeats.h"

#include <lv2/presets/presets.h>

#include <gtest/gtest.h>

using namespace lv2test;

namespace
{
juce::String beatPresetUri (const juce::String& file) { return juce::String (pluginUri) + "/beats/" + file; }

// Every preset lilv finds for the plug-in, with its label.
std::map<juce::String, juce::String> presetsOf (Lv2World& w)
{
    std::map<juce::String, juce::String> found;
    LilvNode* presetClass = w.node (LV2_PRESETS__Preset);
    LilvNode* label = w.node (LILV_NS_RDFS "label");
    LilvNodes* presets = lilv_plugin_get_related (w.plugin, presetClass);
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (w.world, preset);
        LilvNode* name = lilv_world_get (w.world, preset, label, nullptr);
        found[lilv_node_as_uri (preset)] = name != nullptr ? lilv_node_as_string (name) : "";
        lilv_node_free (name);
    }
    lilv_nodes_free (presets);
    lilv_node_free (label);
    lilv_node_free (presetClass);
    return found;
}
} // namespace

TEST (LilvBeatPresets, TheBundleListsExactlyTheShippedPresetsUnderTheBeatsNames)
{
    Lv2World w;
    ASSERT_NE (w.plugin, nullptr);
    const auto presets = presetsOf (w);
    const auto shipped = shippedPresetUris();

    // A URI once shipped never goes (hosts keep projects under it); a new one is listed.
    juce::StringArray inBundle;
    for (const auto& [uri, name] : presets)
        inBundle.add (uri);
    for (const auto& uri : shipped)
        EXPECT_TRUE (inBundle.contains (uri)) << "shipped, but missing from the bundle: " << uri;
    for (const auto& uri : inBundle)
        EXPECT_TRUE (shipped.contains (uri)) << "in the bundle, but not in beats/shipped-presets.txt: " << uri;

    // JUCE's program preset stays, and each beat is listed under its own name.
    EXPECT_EQ (presets.at (juce::String (pluginUri) + ":preset1"), "Default");
    const auto beats = sourceBeats();
    ASSERT_GE (beats.size(), 24u);
    for (const auto& source : beats)
    {
        const auto at = presets.find (beatPresetUri (source.file));
        ASSERT_NE (at, presets.end()) << source.file;
        EXPECT_EQ (at->second, source.beat.name);
    }
}

TEST (LilvBeatPresets, EveryBeatPresetRestoresItsBeatsStateThroughTheStateInterface)
{
    Lv2World w;
    ASSERT_NE (w.plugin, nullptr);
    Lv2Instance lv2 (w);
    ASSERT_NE (lv2.instance, nullptr);
    for (const auto& source : sourceBeats())
    {
        LilvNode* uri = w.node (beatPresetUri (source.file).toRawUTF8());
        lilv_world_load_resource (w.world, uri);
        LilvState* preset = lilv_state_new_from_world (w.world, &w.urids.map, uri);
        lilv_node_free (uri);
        ASSERT_NE (preset, nullptr) << source.file;
        lilv_state_restore (preset, lv2.instance, nullptr, nullptr, 0, w.features);
        lilv_state_free (preset);

        StateString saved { &w.urids, {} };
        ASSERT_EQ (lv2.state()->save (lilv_instance_get_handle (lv2.instance), &StateString::store, &saved, 0, w.features),
                   LV2_STATE_SUCCESS);
        juce::MemoryBlock state;
        state.fromBase64Encoding (saved.text);
        EXPECT_EQ (state, source.beat.state) << source.file;
    }
}
