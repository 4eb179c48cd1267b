// The parameters through the host's own LV2 means, as lilv hosts use them: a patch:Set in any
// numeric atom type takes effect, a patch:Get is answered on the notify port, a restored state or
// preset tells the host every value, and malformed messages change nothing.
#include "KickOnlyState.h"
#include "Lv2Host.h"

#include <lv2/patch/patch.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <thread>

using namespace lv2test;

namespace
{
std::string parameterUri (const char* id) { return std::string (pluginUri) + ":" + id; }

// An instance with the host's side of the patch messages: sets and gets forged into the next
// block, and every value the plug-in tells on its notify port, by parameter id.
struct PatchHost
{
    Lv2World w;
    Lv2Instance lv2 { w };
    std::map<std::string, float> told;
    int answers = 0; // patch:Set messages in the last block's output

    LV2_URID urid (const char* uri) { return w.urids (uri); }

    // A patch message of the given type, its properties written by keys.
    template <typename Keys>
    void message (const char* type, Keys&& keys)
    {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&lv2.forge, 0);
        lv2_atom_forge_object (&lv2.forge, &frame, 0, urid (type));
        keys (lv2.forge);
        lv2_atom_forge_pop (&lv2.forge, &frame);
    }

    void key (const char* uri) { lv2_atom_forge_key (&lv2.forge, urid (uri)); }
    void property (const char* id)
    {
        key (LV2_PATCH__property);
        lv2_atom_forge_urid (&lv2.forge, urid (parameterUri (id).c_str()));
    }

    // A set whose value is sent as the given atom type; returns where the value's atom starts.
    uint32_t set (const char* id, Type type, double value)
    {
        uint32_t at = 0;
        message (LV2_PATCH__Set, [&] (LV2_Atom_Forge& f) {
            property (id);
            key (LV2_PATCH__value);
            at = f.offset;
            switch (type)
            {
                case Type::Int: lv2_atom_forge_int (&f, (int32_t) value); break;
                case Type::Long: lv2_atom_forge_long (&f, (int64_t) value); break;
                case Type::Float: lv2_atom_forge_float (&f, (float) value); break;
                case Type::Double: lv2_atom_forge_double (&f, value); break;
                case Type::String: lv2_atom_forge_string (&f, "1", 1); break;
            }
        });
        return at;
    }

    void setBool (const char* id, bool value)
    {
        message (LV2_PATCH__Set, [&] (LV2_Atom_Forge& f) {
            property (id);
            key (LV2_PATCH__value);
            lv2_atom_forge_bool (&f, value);
        });
    }

    // A set of the tempo to 60 bpm addressed to the given subject.
    void setTempoOf (const char* subject)
    {
        message (LV2_PATCH__Set, [&] (LV2_Atom_Forge& f) {
            key (LV2_PATCH__subject);
            lv2_atom_forge_urid (&f, urid (subject));
            property ("tempo");
            key (LV2_PATCH__value);
            lv2_atom_forge_float (&f, 60.0f);
        });
    }

    void get (const char* id = nullptr)
    {
        message (LV2_PATCH__Get, [&] (LV2_Atom_Forge&) {
            if (id != nullptr)
                property (id);
        });
    }

    // Runs a block and reads what the plug-in told on its notify port.
    void run()
    {
        lv2.run();
        answers = 0;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (lv2.output);
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != urid (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, urid (LV2_PATCH__property), &property, urid (LV2_PATCH__value), &value, 0);
            ASSERT_NE (property, nullptr);
            ASSERT_NE (value, nullptr);
            ASSERT_EQ (value->type, urid (LV2_ATOM__Float));
            const std::string uri = w.urids.unmap.unmap (w.urids.unmap.handle, reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            told[uri.substr (uri.rfind (':') + 1)] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            ++answers;
        }
    }

    // Asks for a value block by block until the plug-in tells the one expected (sets are applied
    // on the plug-in's message thread, so they take a moment).
    bool waitFor (const char* id, float expected)
    {
        for (int i = 0; i < 1000; ++i)
        {
            get (id);
            run();
            if (told.count (id) != 0 && told[id] == expected)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
        return false;
    }
};
} // namespace

// Every numeric atom type a host may send a value as, each on a parameter of its own kind.
TEST (LilvPatch, ASetInEveryNumericTypeTakesEffect)
{
    PatchHost host;
    ASSERT_NE (host.lv2.instance, nullptr);
    const struct
    {
        const char* id;
        Type type;
        double sent;
        float expected;
    } cases[] = {
        { "tempo", Type::Int, 150.0, 150.0f },
        { "length", Type::Long, 8.0, 8.0f },
        { "swing", Type::Float, 0.25, 0.25f },
        { "tone3", Type::Double, 0.125, 0.125f },
        { "rate", Type::Double, 3.0, 3.0f },   // a choice by its index
        { "tempo", Type::Double, 1000.0, 220.0f }, // beyond the range: its end
        { "lvl2", Type::Float, -99.0, -30.0f },
    };
    for (const auto& c : cases)
    {
        host.set (c.id, c.type, c.sent);
        EXPECT_TRUE (host.waitFor (c.id, c.expected)) << c.id << ": told " << host.told[c.id];
    }
    host.setBool ("mute2", true);
    EXPECT_TRUE (host.waitFor ("mute2", 1.0f));
    host.setBool ("mute2", false);
    EXPECT_TRUE (host.waitFor ("mute2", 0.0f));

    // The parameters themselves follow on the plug-in's message thread: a state the host saves
    // soon after holds the values set.
    PatchHost other;
    ASSERT_NE (other.lv2.instance, nullptr);
    bool kept = false;
    for (int i = 0; i < 300 && ! kept; ++i)
    {
        StateString saved { &host.w.urids, {} };
        host.lv2.state()->save (lilv_instance_get_handle (host.lv2.instance), &StateString::store, &saved, 0, host.w.features);
        juce::MemoryBlock bytes;
        bytes.fromBase64Encoding (saved.text);
        restore (other.w, other.lv2, bytes);
        other.run();
        kept = other.told["tempo"] == 220.0f && other.told["length"] == 8.0f && other.told["lvl2"] == -30.0f;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    EXPECT_TRUE (kept);
}

// A set reaches the sound: the kick muted by a set is silent, and a note in the same block as the
// set still plays once it is unmuted (the block's other events reach the machine).
TEST (LilvPatch, ASetChangesTheSoundAndTheBlocksOtherEventsStillArrive)
{
    PatchHost host;
    ASSERT_NE (host.lv2.instance, nullptr);
    restore (host.w, host.lv2, kickOnlyState());
    host.setBool ("mute0", true);
    ASSERT_TRUE (host.waitFor ("mute0", 1.0f));
    const auto before = host.lv2.outL.size();
    host.lv2.noteOn (10, 36);
    for (int i = 0; i < 20; ++i)
        host.run();
    for (auto i = before; i < host.lv2.outL.size(); ++i)
        ASSERT_EQ (host.lv2.outL[i], 0.0f) << i;

    host.setBool ("mute0", false);
    ASSERT_TRUE (host.waitFor ("mute0", 0.0f));
    const auto start = (long) host.lv2.outL.size();
    host.set ("swing", Type::Float, 0.5);
    host.lv2.noteOn (10, 36);
    host.run();
    host.run();
    const auto onsets = host.lv2.onsets();
    ASSERT_FALSE (onsets.empty());
    EXPECT_EQ (onsets.back(), start + 10 + 72); // its frame plus the latency
    EXPECT_TRUE (host.waitFor ("swing", 0.5f));
}

TEST (LilvPatch, AGetIsAnsweredWithTheMachinesValues)
{
    PatchHost host;
    ASSERT_NE (host.lv2.instance, nullptr);
    constexpr int all = 9 + 64; // global and track parameters

    // The first block tells the host every value, asked or not.
    host.run();
    EXPECT_EQ (host.answers, all);
    EXPECT_EQ (host.told["tempo"], 100.0f);
    EXPECT_EQ (host.told["grow"], 0.35f);
    EXPECT_EQ (host.told["pattern"], 1.0f);
    EXPECT_EQ (host.told["length"], 16.0f);
    EXPECT_EQ (host.told["rate"], 1.0f);
    host.run();
    EXPECT_EQ (host.answers, 0);

    host.get ("decay5");
    host.run();
    EXPECT_EQ (host.answers, 1);
    EXPECT_EQ (host.told["decay5"], 0.5f);

    host.get();
    host.run();
    EXPECT_EQ (host.answers, all);

    // Asked for something it does not have, it says nothing.
    host.get ("nothing");
    host.run();
    EXPECT_EQ (host.answers, 0);
}

// The values a preset brings, worked from beats/trap.beat: tempo 140, the kick's 808 at tune -4.5,
// decay 0.75, level -4.
TEST (LilvPatch, RestoringAPresetOrStateTellsTheHostEveryValue)
{
    PatchHost host;
    ASSERT_NE (host.lv2.instance, nullptr);
    host.run();
    host.run();
    ASSERT_EQ (host.answers, 0);

    LilvNode* uri = host.w.node ((std::string (pluginUri) + "/beats/trap").c_str());
    lilv_world_load_resource (host.w.world, uri);
    LilvState* preset = lilv_state_new_from_world (host.w.world, &host.w.urids.map, uri);
    lilv_node_free (uri);
    ASSERT_NE (preset, nullptr);
    lilv_state_restore (preset, host.lv2.instance, nullptr, nullptr, 0, host.w.features);
    lilv_state_free (preset);
    host.run();
    EXPECT_EQ (host.answers, 73);
    EXPECT_EQ (host.told["tempo"], 140.0f);
    EXPECT_EQ (host.told["tune0"], -4.5f);
    EXPECT_NEAR (host.told["decay0"], 0.75f, 1.0e-6f);
    EXPECT_EQ (host.told["lvl0"], -4.0f);

    restore (host.w, host.lv2, kickOnlyState (true));
    host.run();
    EXPECT_EQ (host.answers, 73);
    EXPECT_EQ (host.told["tempo"], 133.0f);
    EXPECT_EQ (host.told["mute1"], 1.0f);
    EXPECT_EQ (host.told["decay0"], 0.0f);
}

// Malformed or foreign messages are refused and the block goes on; a good set sent after them
// (the hand-over keeps their order) proves that they were read and changed nothing.
TEST (LilvPatch, MalformedMessagesChangeNothing)
{
    PatchHost host;
    ASSERT_NE (host.lv2.instance, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    host.set ("tempo", Type::String, 0.0);       // not a number
    host.set ("tempo", Type::Double, nan);
    host.set ("tempo", Type::Double, inf);
    host.set ("nothing", Type::Float, 1.0);     // no such parameter
    host.message (LV2_PATCH__Set, [&] (LV2_Atom_Forge& f) { // the property as a number, not a URID
        host.key (LV2_PATCH__property);
        lv2_atom_forge_int (&f, (int32_t) host.urid (parameterUri ("tempo").c_str()));
        host.key (LV2_PATCH__value);
        lv2_atom_forge_float (&f, 60.0f);
    });
    host.setTempoOf ("urn:greel:another");
    // A value whose atom claims more than its message holds.
    const auto at = host.set ("tempo", Type::Float, 61.0);
    reinterpret_cast<LV2_Atom*> (host.lv2.input + at)->size = 4000;
    host.set ("swing", Type::Float, 0.5);
    ASSERT_TRUE (host.waitFor ("swing", 0.5f));
    EXPECT_EQ (host.told["tempo"], 100.0f);

    // The plug-in's own URI as the subject is the plug-in.
    host.setTempoOf (pluginUri);
    EXPECT_TRUE (host.waitFor ("tempo", 60.0f));
}
