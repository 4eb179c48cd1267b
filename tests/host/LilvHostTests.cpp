// Loads a copy of the built LV2 bundle through lilv, the library every Linux LV2 host reads
// bundles with, and plays it as such a host does: URID map, options, an atom sequence of MIDI
// and time:Position events, and the state interface through lilv's state API.
#include "KickOnlyState.h"
#include "Lv2Host.h"

#include <gtest/gtest.h>

using namespace lv2test;

TEST (LilvHost, FindsThePluginWithItsPortsAndFeatures)
{
    Lv2World w;
    ASSERT_EQ (lilv_plugins_size (lilv_world_get_all_plugins (w.world)), 1u);
    ASSERT_NE (w.plugin, nullptr);
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_get_uri (w.plugin)), pluginUri);
    LilvNode* name = lilv_plugin_get_name (w.plugin);
    EXPECT_STREQ (lilv_node_as_string (name), "QV Greel");
    lilv_node_free (name);

    LilvNode* audio = w.node (LV2_CORE__AudioPort);
    LilvNode* atom = w.node (LV2_ATOM__AtomPort);
    LilvNode* in = w.node (LV2_CORE__InputPort);
    LilvNode* out = w.node (LV2_CORE__OutputPort);
    LilvNode* control = w.node (LV2_CORE__ControlPort);
    EXPECT_EQ (lilv_plugin_get_num_ports (w.plugin), 7u); // also latency, free-wheeling, enabled
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (w.plugin, audio, out, nullptr), 2u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (w.plugin, audio, in, nullptr), 0u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (w.plugin, atom, in, nullptr), 1u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (w.plugin, control, out, nullptr), 1u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (w.plugin, control, in, nullptr), 2u);

    // The atom input takes MIDI and the host's transport; the latency is reported on port 4.
    const LilvPort* events = lilv_plugin_get_port_by_index (w.plugin, 2);
    EXPECT_TRUE (lilv_port_is_a (w.plugin, events, atom) && lilv_port_is_a (w.plugin, events, in));
    LilvNode* supports = w.node (LV2_ATOM__supports);
    LilvNodes* supported = lilv_port_get_value (w.plugin, events, supports);
    EXPECT_TRUE (hasNode (supported, LV2_MIDI__MidiEvent));
    EXPECT_TRUE (hasNode (supported, LV2_TIME__Position));
    lilv_nodes_free (supported);
    EXPECT_TRUE (lilv_plugin_has_latency (w.plugin));
    EXPECT_EQ (lilv_plugin_get_latency_port_index (w.plugin), 4u);

    LilvNodes* required = lilv_plugin_get_required_features (w.plugin);
    EXPECT_EQ (lilv_nodes_size (required), 3u);
    for (const char* feature : { LV2_URID__map, LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength })
        EXPECT_TRUE (hasNode (required, feature)) << feature;
    lilv_nodes_free (required);
    LilvNode* state = w.node (LV2_STATE__interface);
    EXPECT_TRUE (lilv_plugin_has_extension_data (w.plugin, state));
    for (auto* n : { audio, atom, in, out, control, supports, state })
        lilv_node_free (n);
}

// Each of the eight notes arrives at a known frame of the fourth block, each in a fresh
// instance, and its hit starts the reported latency (1.5 ms: 72 samples at 48 kHz) later.
TEST (LilvHost, NotesThirtySixToFortyThreeStartAtTheirFramePlusTheLatency)
{
    Lv2World w;
    ASSERT_NE (w.plugin, nullptr);
    for (int note = 36; note <= 43; ++note)
    {
        Lv2Instance lv2 (w);
        ASSERT_NE (lv2.instance, nullptr);
        const int frame = 17 + 53 * (note - 36);
        for (int b = 0; b < 12; ++b)
        {
            if (b == 3)
                lv2.noteOn (frame, note);
            lv2.run();
        }
        EXPECT_EQ (lv2.latency, 72.0f);
        const auto onsets = lv2.onsets();
        ASSERT_FALSE (onsets.empty()) << note;
        EXPECT_EQ (onsets[0], 3 * block + frame + 72) << note;
    }
}

// A state given to one instance, taken out through lilv's state API, written as Turtle, read
// back and restored into another instance comes out as the very bytes the machine saves.
TEST (LilvHost, StateRoundTripsThroughLilvWithTheMachinesOwnBytes)
{
    Lv2World w;
    ASSERT_NE (w.plugin, nullptr);
    const auto bytes = kickOnlyState (true);

    Lv2Instance first (w);
    ASSERT_NE (first.instance, nullptr);
    restore (w, first, bytes);
    LilvState* saved = lilv_state_new_from_instance (w.plugin, first.instance, &w.urids.map, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr, 0, w.features);
    ASSERT_NE (saved, nullptr);
    char* turtle = lilv_state_to_string (w.world, &w.urids.map, &w.urids.unmap, saved, "urn:greel:state", nullptr);
    LilvState* loaded = lilv_state_new_from_string (w.world, &w.urids.map, turtle);
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (lilv_state_equals (saved, loaded));

    Lv2Instance second (w);
    ASSERT_NE (second.instance, nullptr);
    lilv_state_restore (loaded, second.instance, nullptr, nullptr, 0, w.features);
    StateString handle { &w.urids, {} };
    ASSERT_EQ (second.state()->save (lilv_instance_get_handle (second.instance), &StateString::store, &handle, 0, w.features), LV2_STATE_SUCCESS);
    juce::MemoryBlock again;
    again.fromBase64Encoding (handle.text);
    EXPECT_EQ (again, bytes);

    lilv_free (turtle);
    lilv_state_free (loaded);
    lilv_state_free (saved);
}

// Ardour's kind of time:Position (bar, beat in bar, tempo, speed; no time:beat) sent once: the
// machine follows the host's transport and the kick plays on every beat, the latency later.
TEST (LilvHost, FollowsABarPositionWithoutABeat)
{
    Lv2World w;
    ASSERT_NE (w.plugin, nullptr);
    Lv2Instance lv2 (w);
    ASSERT_NE (lv2.instance, nullptr);
    restore (w, lv2, kickOnlyState (false));
    lv2.position (2, 0.0f, 120.0f, 1.0f);
    for (int b = 0; b < 200; ++b)
        lv2.run();

    const auto onsets = lv2.onsets();
    ASSERT_GE (onsets.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (onsets[k], 24000 * (long) k + 72) << k;
}
