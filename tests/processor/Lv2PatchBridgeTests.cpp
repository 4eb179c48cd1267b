// The LV2 patch messages before JUCE sees a block: what a sequence whose sizes lie (a host's
// fault) leaves to the machine and to JUCE, and that no bytes at all lead the reading out of the
// sequence or the answers out of the port (the sanitizer build watches).
#include "processor/Lv2PatchBridge.h"
#include "processor/PluginProcessor.h"
#include "tests/support/TimePositionForge.h"

#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

#include <gtest/gtest.h>

#include <functional>

using lv2test::Type;

namespace
{
constexpr const char* machineUri = "urn:greel:machine";

struct Bridged
{
    GreelAudioProcessor machine;
    lv2test::Urids urids;
    greel::Lv2PatchBridge bridge { urids.map, machine.apvts, machineUri };
    lv2test::Sequence atoms { urids };

    void note (int64_t frame)
    {
        const uint8_t on[3] { 0x90, 36, 100 };
        lv2_atom_forge_frame_time (&atoms.forge, frame);
        lv2_atom_forge_atom (&atoms.forge, 3, urids (LV2_MIDI__MidiEvent));
        lv2_atom_forge_write (&atoms.forge, on, 3);
    }

    void setTempo (float bpm)
    {
        LV2_Atom_Forge_Frame frame;
        auto& f = atoms.forge;
        lv2_atom_forge_frame_time (&f, 7);
        lv2_atom_forge_object (&f, &frame, 0, urids (LV2_PATCH__Set));
        lv2_atom_forge_key (&f, urids (LV2_PATCH__property));
        lv2_atom_forge_urid (&f, urids ((std::string (machineUri) + ":tempo").c_str()));
        lv2_atom_forge_key (&f, urids (LV2_PATCH__value));
        lv2_atom_forge_float (&f, bpm);
        lv2_atom_forge_pop (&f, &frame);
    }

    float tempo() { return machine.apvts.getRawParameterValue ("tempo")->load(); }
};

int events (const LV2_Atom_Sequence* sequence)
{
    int n = 0;
    LV2_ATOM_SEQUENCE_FOREACH (sequence, e)
        ++n;
    return n;
}
} // namespace

// A note, a set of the tempo to 150, a note. A size that runs past the sequence ends it there for
// both; a broken set is refused and the notes around it go on.
TEST (Lv2PatchBridge, AMalformedSequenceIsTakenOnlyAsFarAsItIsWhole)
{
    struct Case
    {
        const char* what;
        std::function<void (uint8_t* sequence, size_t set)> spoil;
        int notesForJuce;
        float tempo;
    };
    auto valueOf = [] (uint8_t* seq, size_t set) {
        // event header, object body, then the property (key, context, atom, URID, padding)
        return reinterpret_cast<LV2_Atom_Property_Body*> (seq + set + sizeof (LV2_Atom_Event) + sizeof (LV2_Atom_Object_Body)
                                                          + sizeof (LV2_Atom_Property_Body) + 8);
    };
    const Case cases[] = {
        { "whole", [] (uint8_t*, size_t) {}, 2, 150.0f },
        { "the set longer than the sequence", [] (uint8_t* seq, size_t set) {
              reinterpret_cast<LV2_Atom_Event*> (seq + set)->body.size = 1u << 30; }, 1, 100.0f },
        { "the sequence ending inside the set", [] (uint8_t* seq, size_t set) {
              reinterpret_cast<LV2_Atom*> (seq)->size = (uint32_t) (set + 40 - sizeof (LV2_Atom)); }, 1, 100.0f },
        { "the value longer than its set", [&] (uint8_t* seq, size_t set) { valueOf (seq, set)->value.size = 1u << 20; }, 2, 100.0f },
        { "a float of two bytes", [&] (uint8_t* seq, size_t set) { valueOf (seq, set)->value.size = 2; }, 2, 100.0f },
        { "a value of a type it does not know", [&] (uint8_t* seq, size_t set) { valueOf (seq, set)->value.type = 1u << 20; }, 2, 100.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Bridged b;
        b.note (5);
        const size_t set = b.atoms.forge.offset;
        b.setTempo (150.0f);
        b.note (9);
        b.atoms.atoms();
        c.spoil (b.atoms.buffer, set);
        const auto* forJuce = b.bridge.take (reinterpret_cast<const LV2_Atom_Sequence*> (b.atoms.buffer));
        EXPECT_EQ (events (forJuce), c.notesForJuce);
        EXPECT_EQ (b.tempo(), c.tempo);
    }
}

// Random damage to a block of sets, gets, notes and positions: whatever the bytes, JUCE is handed
// a sequence no longer than the block, every value the machine reads stays finite and in its range,
// and the answers fit the port.
TEST (Lv2PatchBridge, NoBytesLeadOutOfTheBlockOrThePort)
{
    Bridged b;
    juce::Random random (31);
    std::vector<uint8_t> block;
    alignas (8) uint8_t port[1024] {};
    for (int round = 0; round < 3000; ++round)
    {
        b.atoms.clear();
        b.note (1);
        b.setTempo (120.0f);
        b.atoms.position (3, lv2test::ardourPosition (0, 1.0, 0, 0.0, 120.0));
        b.setTempo (90.0f);
        const auto* whole = b.atoms.atoms();
        block.assign (b.atoms.buffer, b.atoms.buffer + sizeof (LV2_Atom) + whole->atom.size);
        for (int k = random.nextInt ({ 1, 9 }); --k >= 0;)
            block[(size_t) random.nextInt ((int) block.size())] = (uint8_t) random.nextInt (256);
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (block.data());
        sequence->atom.size = (uint32_t) std::min<size_t> (sequence->atom.size, block.size() - sizeof (LV2_Atom));

        const auto* forJuce = b.bridge.take (sequence);
        ASSERT_LE (forJuce->atom.size, sequence->atom.size);
        if (round % 7 == 0)
            b.bridge.announceAll();
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (port);
        out->atom = { sizeof (LV2_Atom_Sequence_Body), b.urids (LV2_ATOM__Sequence) };
        out->body = { 0, 0 };
        b.bridge.answer (out, sizeof (port) - sizeof (LV2_Atom));
        ASSERT_LE (out->atom.size, sizeof (port) - sizeof (LV2_Atom));
    }
    b.bridge.applyPending();
    for (auto* p : b.machine.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto value = b.machine.apvts.getRawParameterValue (ranged->getParameterID())->load();
        EXPECT_TRUE (ranged->getNormalisableRange().getRange().contains (value) || value == ranged->getNormalisableRange().end)
            << ranged->getParameterID() << " " << value;
    }
}
