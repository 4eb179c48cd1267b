/*
 * Lv2World loads the bundle once and holds the URID map, the options and the null-terminated
 * feature list that every Lv2Instance, state call and preset lookup reuses. Each instance keeps a
 * reference to its world, so the world must outlive it. Events for a block are forged into the
 * instance's input buffer between runs: noteOn and position add to the open sequence, run closes
 * it, plays one block, appends the audio to outL/outR and opens the next sequence. StateString is
 * the handle both state calls use, carrying the machine's bytes as base64 text under the plug-in's
 * StateString key.
 */
#pragma once

// A host for the built LV2 bundle through lilv, as Linux LV2 hosts load one: a private copy of
// the bundle in a lilv world, an instance with its ports connected, the URID map and options,
// atom sequences of MIDI and time:Position events, and the state interface.

#include "tests/support/TimePositionForge.h"

#include <juce_core/juce_core.h>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lv2test
{
constexpr const char* pluginUri = "https://pellmore.audio/plugins/qv-greel";
constexpr double rate = 48000.0;
constexpr int block = 512;

// A lilv world that knows only a private copy of the built bundle.
struct Lv2World
{
    juce::TemporaryFile folder;
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    Urids urids;
    // The maxBlockLength option points at this field, so it tells the plug-in 512 frames, the size
    // run always uses.
    int32_t maxBlock = block;
    LV2_Options_Option options[2];
    LV2_Feature mapFeature { LV2_URID__map, &urids.map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    // The feature carries no data; being listed is all it says.
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[5] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    Lv2World()
    {
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       urids (LV2_ATOM__Int), &maxBlock };
        // An all-zero option ends the options array.
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

        const auto bundle = folder.getFile().getChildFile ("QV Greel.lv2");
        juce::File (GREEL_LV2_BUNDLE).copyDirectoryTo (bundle);
        // lilv takes a bundle as a directory URI, hence the trailing slash.
        LilvNode* node = lilv_new_file_uri (world, nullptr, (bundle.getFullPathName() + "/").toRawUTF8());
        lilv_world_load_specifications (world);
        lilv_world_load_plugin_classes (world);
        lilv_world_load_bundle (world, node);
        lilv_node_free (node);
        LilvNode* uri = lilv_new_uri (world, pluginUri);
        // Stays null when the bundle has no plug-in under pluginUri; tests assert on this before
        // going on.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~Lv2World() { lilv_world_free (world); }

    LilvNode* node (const char* uri) { return lilv_new_uri (world, uri); }
};

// One running instance with its ports connected.
struct Lv2Instance
{
    Lv2World& w;
    LilvInstance* instance = nullptr;
    std::vector<float> outL, outR; // everything rendered so far
    float left[block] {}, right[block] {};
    // LV2 atoms sit on 64-bit boundaries, so both event buffers are aligned to 8.
    alignas (8) uint8_t input[65536] {};
    alignas (8) uint8_t output[65536] {};
    // The plug-in writes latency on port 4; -1 until a run shows it was never written.
    float latency = -1.0f, freeWheeling = 0.0f, enabled = 1.0f;
    LV2_Atom_Forge forge;

    explicit Lv2Instance (Lv2World& world) : w (world)
    {
        // On failure nothing else is set up, and the destructor then skips deactivate and free.
        instance = lilv_plugin_instantiate (w.plugin, rate, w.features);
        if (instance == nullptr)
            return;
        lv2_atom_forge_init (&forge, &w.urids.map);
        lilv_instance_connect_port (instance, 0, left);
        lilv_instance_connect_port (instance, 1, right);
        lilv_instance_connect_port (instance, 2, input);
        lilv_instance_connect_port (instance, 3, output);
        lilv_instance_connect_port (instance, 4, &latency);
        lilv_instance_connect_port (instance, 5, &freeWheeling);
        lilv_instance_connect_port (instance, 6, &enabled);
        lilv_instance_activate (instance);
        // Opening the first sequence here lets events forged before the first run land in block 0.
        beginBlock();
    }

    ~Lv2Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    void beginBlock()
    {
        // Pointing the forge back at the buffer's start discards the events of the block just run.
        lv2_atom_forge_set_buffer (&forge, input, sizeof (input));
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    }

    void noteOn (int frame, int note)
    {
        // Note-on on MIDI channel 1 at velocity 100.
        const uint8_t msg[3] { 0x90, (uint8_t) note, 100 };
        lv2_atom_forge_frame_time (&forge, frame);
        lv2_atom_forge_atom (&forge, 3, w.urids (LV2_MIDI__MidiEvent));
        lv2_atom_forge_write (&forge, msg, 3);
    }

    // A transport position at the block's start.
    void position (const std::vector<Field>& fields) { forgePosition (forge, w.urids, 0, fields); }

    // Runs one block with the events forged since the last one.
    void run()
    {
        // Popping the frame writes the sequence's final size into its header.
        lv2_atom_forge_pop (&forge, &sequence);
        auto* out = reinterpret_cast<LV2_Atom*> (output);
        // Before each run the output atom states its capacity as a Chunk, which the plug-in
        // replaces with its own sequence of notify events.
        out->size = sizeof (output) - sizeof (LV2_Atom);
        out->type = w.urids (LV2_ATOM__Chunk);
        lilv_instance_run (instance, block);
        outL.insert (outL.end(), left, left + block);
        outR.insert (outR.end(), right, right + block);
        beginBlock();
    }

    const LV2_State_Interface* state() const
    {
        return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    // Samples where sound starts after at least 1000 silent samples.
    std::vector<long> onsets() const
    {
        std::vector<long> found;
        // Starting at 1000 lets sound at sample 0 count as an onset. Sound that starts again after
        // only 999 silent samples does not count; after 1000 it does.
        int silent = 1000;
        for (size_t i = 0; i < outL.size(); ++i)
        {
            // Any nonzero sample on either channel counts as sound, however small.
            const bool sounding = outL[i] != 0.0f || outR[i] != 0.0f;
            if (sounding && silent >= 1000)
                found.push_back ((long) i);
            silent = sounding ? 0 : silent + 1;
        }
        return found;
    }

private:
    LV2_Atom_Forge_Frame sequence;
};

// Hands one saved state string to the plug-in's restore, or takes it from its save.
struct StateString
{
    Urids* urids;
    std::string text;

    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& self = *static_cast<StateString*> (handle);
        // Any other key gets no value from this handle.
        if (key != self.urids->operator() ((std::string (pluginUri) + ":StateString").c_str()))
            return nullptr;
        *size = self.text.size();
        *type = self.urids->operator() (LV2_ATOM__String);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        // The pointer stays valid only while this handle's text is unchanged.
        return self.text.c_str();
    }

    static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
    {
        auto& self = *static_cast<StateString*> (handle);
        if (key == self.urids->operator() ((std::string (pluginUri) + ":StateString").c_str()))
            self.text.assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
        return LV2_STATE_SUCCESS;
    }
};

inline void restore (Lv2World& w, Lv2Instance& lv2, const juce::MemoryBlock& bytes)
{
    StateString handle { &w.urids, bytes.toBase64Encoding().toStdString() };
    // A failed assertion returns from this helper only; callers such as KickAlone::start are
    // wrapped in ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_EQ (lv2.state()->restore (lilv_instance_get_handle (lv2.instance), &StateString::retrieve, &handle, 0, w.features), LV2_STATE_SUCCESS);
}

inline bool hasNode (const LilvNodes* nodes, const char* uri)
{
    LILV_FOREACH (nodes, i, nodes)
        if (std::string (lilv_node_as_uri (lilv_nodes_get (nodes, i))) == uri)
            return true;
    return false;
}
} // namespace lv2test
