// Loads a copy of the built LV2 bundle through lilv, the library every Linux LV2 host reads
// bundles with, and plays it as such a host does: URID map, options, an atom sequence of MIDI
// and time:Position events, and the state interface through lilv's state API.
#include "KickOnlyState.h"
#include "Lv2Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace lv2test;

namespace
{
// A fresh instance playing the default kick alone.
struct KickAlone
{
    Lv2World w;
    std::unique_ptr<Lv2Instance> lv2;

    void start()
    {
        ASSERT_NE (w.plugin, nullptr);
        lv2 = std::make_unique<Lv2Instance> (w);
        ASSERT_NE (lv2->instance, nullptr);
        restore (w, *lv2, kickOnlyState (false));
    }
};
} // namespace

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
    KickAlone kick;
    ASSERT_NO_FATAL_FAILURE (kick.start());
    auto& lv2 = *kick.lv2;
    lv2.position ({ { LV2_TIME__bar, lv2test::Type::Long, 2.0 }, { LV2_TIME__barBeat, lv2test::Type::Float, 0.0 },
                    { LV2_TIME__beatsPerMinute, lv2test::Type::Float, 120.0 }, { LV2_TIME__speed, lv2test::Type::Float, 1.0 } });
    for (int b = 0; b < 200; ++b)
        lv2.run();

    const auto onsets = lv2.onsets();
    ASSERT_GE (onsets.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (onsets[k], 24000 * (long) k + 72) << k;
}

namespace
{
// Ardour's time:Position for a host rolling at a steady tempo from quarter note `from`.
std::vector<lv2test::Field> rollingAt (double quarters, double bpm, int64_t frame)
{
    const auto bar = (int64_t) std::floor (quarters / 4.0);
    return lv2test::ardourPosition (frame, 1.0, bar, quarters - 4.0 * (double) bar, bpm);
}
} // namespace

// Inside a bar, with no time:beat (as Ardour sends it): the next beat comes exactly on the host's,
// the latency later, and every beat after it.
TEST (LilvHost, BarAndBeatInsideABarPutTheNextStepOnItsBeat)
{
    KickAlone kick;
    ASSERT_NO_FATAL_FAILURE (kick.start());
    auto& lv2 = *kick.lv2;
    lv2.position (rollingAt (9.3, 120.0, 0));
    for (int b = 0; b < 200; ++b)
        lv2.run();

    const auto onsets = lv2.onsets();
    ASSERT_GE (onsets.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (onsets[k], 16800 + 24000 * (long) k + 72) << k; // 0.7 beat to the next one
}

// The host sends its position every block and changes tempo at a bar line: every later beat
// falls where the host's timeline puts it (worked by hand: 24000 samples a beat at 120 bpm,
// 28800 at 100 bpm), not where the first tempo would.
TEST (LilvHost, TempoChangeKeepsTheGrid)
{
    KickAlone kick;
    ASSERT_NO_FATAL_FAILURE (kick.start());
    auto& lv2 = *kick.lv2;
    const int64_t change = 8 * 24000; // bar 2
    for (int64_t frame = 0; frame < 12 * 48000; frame += block)
    {
        const bool after = frame >= change;
        const double quarters = after ? 8.0 + (double) (frame - change) / 28800.0 : (double) frame / 24000.0;
        lv2.position (rollingAt (quarters, after ? 100.0 : 120.0, frame));
        lv2.run();
    }

    const auto onsets = lv2.onsets();
    ASSERT_GE (onsets.size(), 20u);
    for (size_t k = 0; k < 20; ++k)
    {
        const long beat = k < 8 ? 24000 * (long) k : change + 28800 * (long) (k - 8);
        EXPECT_LE (std::abs (onsets[k] - (beat + 72)), 1) << k;
    }
}

// The host's atoms are outside input, read by the machine's entry and by JUCE's wrapper alike:
// half a second of untrustworthy positions in every block, then the steady ones again. Nothing
// crashes or goes past full scale, and the kick stays on its beats throughout.
TEST (LilvHost, UntrustworthyPositionsAreSurvived)
{
    using lv2test::Type;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<lv2test::Field>> hostile {
        {},
        { { LV2_TIME__bar, Type::String, 0.0 }, { LV2_TIME__barBeat, Type::String, 0.0 }, { LV2_TIME__speed, Type::String, 0.0 } },
        { { LV2_TIME__beatsPerMinute, Type::Double, nan }, { LV2_TIME__speed, Type::Double, nan }, { LV2_TIME__barBeat, Type::Double, nan } },
        { { LV2_TIME__beatsPerMinute, Type::Double, 1.0e30 }, { LV2_TIME__speed, Type::Float, 1.0 }, { LV2_TIME__bar, Type::Long, 1.0e15 } },
        { { LV2_TIME__beatsPerMinute, Type::Float, -120.0 }, { LV2_TIME__beatUnit, Type::Int, 0.0 }, { LV2_TIME__beatsPerBar, Type::Float, 0.0 },
          { LV2_TIME__bar, Type::Long, -4.0 }, { LV2_TIME__barBeat, Type::Float, 99.0 }, { LV2_TIME__beat, Type::Double, -1.0e300 } },
    };
    for (size_t h = 0; h < hostile.size(); ++h)
    {
        KickAlone kick;
        ASSERT_NO_FATAL_FAILURE (kick.start());
        auto& lv2 = *kick.lv2;
        int64_t frame = 0;
        for (int b = 0; b < 300; ++b, frame += block)
        {
            if (b >= 20 && b < 67)
                for (int copies = 0; copies < 20; ++copies)
                    lv2.position (hostile[h]);
            else
                lv2.position (rollingAt ((double) frame / 24000.0, 120.0, frame));
            lv2.run();
        }
        for (size_t i = 0; i < lv2.outL.size(); ++i)
            ASSERT_TRUE (std::isfinite (lv2.outL[i]) && std::abs (lv2.outL[i]) <= 1.0f && std::abs (lv2.outR[i]) <= 1.0f) << h << " " << i;
        const auto onsets = lv2.onsets();
        ASSERT_EQ (onsets.size(), 7u) << h;
        for (long beat = 0; beat < 7; ++beat)
            EXPECT_EQ (onsets[(size_t) beat], 24000 * beat + 72) << h << " beat " << beat;
    }
}
