// A small offline LV2 host: renders a looped beat of MIDI notes through one instrument, in blocks,
// as fast as it can, and prints the CPU time the render took. With a no-op instrument in the same
// host it gives the host's own cost, which bench/peers/run.sh subtracts.
//
//   lv2_render --uri URI [--bundle DIR] [--config FILE] [--beat FILE] --seconds S
//              [--rate 44100] [--block 512] [--wait-for-sound]
//
// --config hands the file's text to the plug-in's state restore as its one property (how
// DrumGizmo takes its kit); --wait-for-sound plays a note every few blocks until the instrument
// answers (a kit loading in the background), then lets it ring out before the timed render.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "RenderSupport.h"
#include "tests/support/Lv2Urids.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using greel::bench::flag;
using greel::bench::option;
using greel::bench::processSeconds;
using lv2test::Urids;

// The state restore's one property: the text of --config.
struct ConfigState
{
    // key and type hold URIDs that main maps before the restore; retrieve answers for key and
    // nothing else.
    LV2_URID key = 0, type = 0;
    std::string text;
    // The plug-in's state restore calls this with the handle it was given, which is the
    // ConfigState itself; any other key returns null, so the plug-in sees only the one property.
    // The size counts the terminating null, so a 10-byte file is handed over as 11 bytes.
    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& self = *static_cast<ConfigState*> (handle);
        if (key != self.key)
            return nullptr;
        *size = self.text.size() + 1;
        *type = self.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        // The pointer stays valid only while this ConfigState lives and its text is unchanged,
        // which holds for the whole restore call in main.
        return self.text.c_str();
    }
};

// An atom sequence the host fills with the block's MIDI messages.
struct EventBuffer
{
    // 8192 words of 8 bytes give 65536 bytes, aligned to 8 as atoms need.
    std::vector<uint64_t> storage = std::vector<uint64_t> (8192);
    LV2_Atom_Sequence* seq() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }

    // An empty sequence: the atom's size counts only the body header (unit and pad), so no events
    // follow; unit 0 makes event times frames.
    void clear (LV2_URID sequenceType)
    {
        seq()->atom.type = sequenceType;
        seq()->atom.size = sizeof (LV2_Atom_Sequence_Body);
        seq()->body.unit = 0;
        seq()->body.pad = 0;
    }
    // Appends one 3-byte MIDI message after the events already there; a message that would not fit
    // in the storage is dropped.
    void add (long frame, LV2_URID midiType, const uint8_t* bytes)
    {
        // The new event starts after the padded size of the existing events. After clear that size
        // is 0, so the first event sits at the start of the contents; each event takes 16 header
        // bytes plus 3, padded to 24.
        auto* ev = reinterpret_cast<LV2_Atom_Event*> ((char*) LV2_ATOM_CONTENTS (LV2_Atom_Sequence, seq())
                                                      + lv2_atom_pad_size (seq()->atom.size - sizeof (LV2_Atom_Sequence_Body)));
        const size_t need = sizeof (LV2_Atom) + seq()->atom.size + sizeof (LV2_Atom_Event) + 8;
        if (need >= storage.size() * sizeof (uint64_t))
            return;
        ev->time.frames = frame;
        ev->body.type = midiType;
        ev->body.size = 3;
        std::memcpy (ev + 1, bytes, 3);
        // Growing by the padded size keeps the next event 8-byte aligned: 16 + 3 = 19 becomes 24.
        seq()->atom.size += (uint32_t) lv2_atom_pad_size (sizeof (LV2_Atom_Event) + 3);
    }
    // Output ports: an empty sequence of the whole capacity.
    void makeRoom (LV2_URID chunkType)
    {
        // The size is the capacity the plug-in may write into, not a count of events; the plug-in
        // overwrites it with what it wrote, so runBlock calls this again before every run.
        seq()->atom.type = chunkType;
        seq()->atom.size = (uint32_t) (storage.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
    }
};
} // namespace

int main (int argc, char** argv)
{
    const char* uri = option (argc, argv, "--uri", nullptr);
    const char* bundle = option (argc, argv, "--bundle", nullptr);
    const char* configPath = option (argc, argv, "--config", nullptr);
    const char* beatPath = option (argc, argv, "--beat", nullptr);
    const double seconds = std::atof (option (argc, argv, "--seconds", "10"));
    const double rate = std::atof (option (argc, argv, "--rate", "44100"));
    const int block = std::atoi (option (argc, argv, "--block", "512"));
    // atof and atoi give 0 for text that is not a number, which these checks reject; blocks must
    // lie in 1 to 8192.
    if (uri == nullptr || ! (seconds > 0.0) || ! (rate > 0.0) || block <= 0 || block > 8192)
    {
        std::fprintf (stderr, "usage: lv2_render --uri URI [--bundle DIR] [--config FILE] [--beat FILE] --seconds S "
                              "[--rate 44100] [--block 512] [--wait-for-sound]\n");
        return 2;
    }

    // Without --beat the beat keeps loop 1 and no notes, so the timed render sends no MIDI.
    greel::bench::Beat beat;
    if (beatPath != nullptr && ! greel::bench::readBeat (beatPath, beat))
    {
        std::fprintf (stderr, "cannot read the beat file %s\n", beatPath);
        return 1;
    }

    // With --bundle only the specifications, the plug-in classes and that one bundle are loaded
    // instead of every installed bundle; lilv expects a bundle URI to end in a slash.
    LilvWorld* world = lilv_world_new();
    if (bundle != nullptr)
    {
        lilv_world_load_specifications (world);
        lilv_world_load_plugin_classes (world);
        LilvNode* node = lilv_new_file_uri (world, nullptr, (std::string (bundle) + "/").c_str());
        lilv_world_load_bundle (world, node);
        lilv_node_free (node);
    }
    else
    {
        lilv_world_load_all (world);
    }
    LilvNode* uriNode = lilv_new_uri (world, uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "no plug-in %s\n", uri);
        return 1;
    }

    // The options tell the plug-in the largest block (the one used throughout), the smallest (1)
    // and the sample rate; the all-zero entry ends the list.
    Urids urids;
    int32_t maxBlock = block, minBlock = 1;
    float sampleRateOption = (float) rate;
    LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urids (LV2_ATOM__Int), &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids ("http://lv2plug.in/ns/lv2core#sampleRate"), sizeof (float), urids (LV2_ATOM__Float),
          &sampleRateOption },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    // boundedBlockLength promises that no run exceeds maxBlockLength; the feature list ends with a
    // null pointer.
    LV2_Feature mapFeature { LV2_URID__map, &urids.map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    LilvInstance* instance = lilv_plugin_instantiate (plugin, rate, features);
    if (instance == nullptr)
    {
        std::fprintf (stderr, "%s did not instantiate\n", uri);
        return 1;
    }

    const LV2_URID sequenceType = urids (LV2_ATOM__Sequence), chunkType = urids (LV2_ATOM__Chunk);
    const LV2_URID midiType = urids (LV2_MIDI__MidiEvent);

    // Ports: control inputs at their defaults (freewheeling on: an offline render), every audio
    // output into a buffer of its own, atom inputs the beat, atom outputs room to write.
    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    LilvNode* freewheel = lilv_new_uri (world, LV2_CORE__freeWheeling);
    LilvNode* designation = lilv_new_uri (world, LV2_CORE__designation);
    // controls has one slot per port index, so controls[p] is port p's value; the other vectors
    // grow only as ports of their kind are met.
    const uint32_t portCount = lilv_plugin_get_num_ports (plugin);
    std::vector<float> controls (portCount, 0.0f);
    std::vector<std::vector<float>> audioOuts;
    std::vector<EventBuffer> eventIns, eventOuts;
    eventIns.reserve (portCount);
    eventOuts.reserve (portCount);
    audioOuts.reserve (portCount);
    std::vector<float*> mainOuts;
    for (uint32_t p = 0; p < portCount; ++p)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
        const bool input = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            // Audio inputs also get a zeroed buffer of their own, but only outputs are collected
            // in mainOuts for the silence and peak checks.
            audioOuts.emplace_back ((size_t) block, 0.0f);
            lilv_instance_connect_port (instance, p, audioOuts.back().data());
            if (! input)
                mainOuts.push_back (audioOuts.back().data());
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            // A control port without a default gets 0; an input designated as freewheeling is then
            // set to 1, marking the render as offline.
            LilvNode* def = nullptr;
            lilv_port_get_range (plugin, port, &def, nullptr, nullptr);
            controls[p] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
            lilv_node_free (def);
            LilvNodes* designations = lilv_port_get_value (plugin, port, designation);
            if (input && designations != nullptr && lilv_nodes_contains (designations, freewheel))
                controls[p] = 1.0f;
            lilv_nodes_free (designations);
            lilv_instance_connect_port (instance, p, &controls[p]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            auto& list = input ? eventIns : eventOuts;
            list.emplace_back();
            lilv_instance_connect_port (instance, p, list.back().seq());
        }
        else
        {
            // Ports of any other kind are connected to null.
            lilv_instance_connect_port (instance, p, nullptr);
        }
    }

    // The whole file is read as text and handed to the plug-in under the config property; a
    // plug-in without the state interface, or one whose restore fails, ends the program before
    // activation.
    if (configPath != nullptr)
    {
        std::ifstream in (configPath);
        std::stringstream text;
        text << in.rdbuf();
        ConfigState config { urids ("http://drumgizmo.org/lv2/atom#config"), urids (LV2_ATOM__String), text.str() };
        const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        if (state == nullptr
            || state->restore (lilv_instance_get_handle (instance), &ConfigState::retrieve, &config, 0, features) != LV2_STATE_SUCCESS)
        {
            std::fprintf (stderr, "%s did not take the state in %s\n", uri, configPath);
            return 1;
        }
    }

    // Activation comes after every port is connected and the state restored.
    lilv_instance_activate (instance);

    // start is the frame position in the looped beat; every atom input gets the same notes, and
    // every atom output gets its room back before the run.
    auto runBlock = [&] (long start, bool withNotes) {
        for (auto& in : eventIns)
        {
            in.clear (sequenceType);
            if (withNotes)
                greel::bench::forEachNote (beat, start, block, [&] (long offset, const greel::bench::Note& n) {
                    const uint8_t bytes[3] { n.status, n.note, n.velocity };
                    in.add (offset, midiType, bytes);
                });
        }
        for (auto& out : eventOuts)
            out.makeRoom (chunkType);
        lilv_instance_run (instance, (uint32_t) block);
    };

    // Each try sends a note-on for note 36 at velocity 100 and then looks at that block and the
    // next seven for a nonzero sample; up to 600 tries with 100 ms pauses in between give the kit
    // about a minute to load.
    if (flag (argc, argv, "--wait-for-sound"))
    {
        const uint8_t kick[3] { 0x90, 36, 100 };
        bool heard = false;
        for (int tries = 0; tries < 600 && ! heard; ++tries)
        {
            for (auto& in : eventIns)
            {
                in.clear (sequenceType);
                in.add (0, midiType, kick);
            }
            for (auto& out : eventOuts)
                out.makeRoom (chunkType);
            lilv_instance_run (instance, (uint32_t) block);
            for (int b = 0; b < 8 && ! heard; ++b)
            {
                for (const float* out : mainOuts)
                    heard = heard || std::any_of (out, out + block, [] (float v) { return v != 0.0f; });
                runBlock (0, false);
            }
            if (! heard)
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        if (! heard)
        {
            std::fprintf (stderr, "%s never sounded: its kit did not load\n", uri);
            return 1;
        }
        // Five seconds of blocks without notes let the test hit ring out: at 44100 Hz that is
        // 220500 frames, 431 blocks of 512.
        for (long s = 0; s < (long) (5.0 * rate); s += block)
            runBlock (0, false);
    }

    // The loop runs whole blocks, so it can render past total: 10 s at 44100 Hz is 441000 frames,
    // which takes 862 blocks of 512, 441344 frames.
    const long total = (long) std::llround (seconds * rate);
    double peak = 0.0;
    const double before = processSeconds(), threadBefore = greel::bench::threadSeconds();
    for (long start = 0; start < total; start += block)
    {
        runBlock (start, true);
        // Only the middle sample of the first output is looked at, once per block, which is enough
        // to tell a silent render; with no audio output the peak stays 0.
        peak = std::max (peak, (double) std::abs (mainOuts.empty() ? 0.0f : mainOuts[0][block / 2]));
    }
    // The process time includes any worker threads of the plug-in; the thread time covers only
    // this rendering thread.
    const double cpu = processSeconds() - before, threadCpu = greel::bench::threadSeconds() - threadBefore;

    // Seconds of CPU per second of audio, in per cent of one core; and a sample of the output, so
    // a silent render is seen.
    const double audioSeconds = (double) ((total + block - 1) / block * block) / rate;
    // audioSeconds counts the whole blocks rendered, 441344 / 44100 = 10.008 s in the example
    // above, so the percentages divide by the audio actually produced.
    std::printf ("cpu_seconds %.6f audio_seconds %.3f core_percent %.6f render_thread_percent %.6f peak %.4f\n", cpu,
                 audioSeconds, 100.0 * cpu / audioSeconds, 100.0 * threadCpu / audioSeconds, peak);

    // The instance is deactivated and freed before the world that holds its plug-in description.
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    lilv_node_free (uriNode);
    lilv_world_free (world);
    return 0;
}
