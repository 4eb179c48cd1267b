// Reading time:Position objects from an LV2 atom input, as hosts forge them and as they may not.
#include "processor/Lv2TimeReader.h"
#include "tests/support/TimePositionForge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
using lv2test::Field;
using lv2test::Type;

struct Reading
{
    lv2test::Urids urids;
    greel::Lv2TimeReader reader { urids.map };
    lv2test::Sequence atoms { urids };
};
} // namespace

// Every key Ardour sends, in the type it sends it, and the same keys in LV2's other numeric types.
TEST (Lv2TimeReader, ReadsEveryKeyInAnyNumericType)
{
    for (const auto type : { Type::Int, Type::Long, Type::Float, Type::Double })
    {
        Reading r;
        r.atoms.position (0, { { LV2_TIME__frame, type, -72.0 }, { LV2_TIME__speed, type, 1.0 }, { LV2_TIME__bar, type, 3.0 },
                               { LV2_TIME__barBeat, type, 2.0 }, { LV2_TIME__beat, type, 14.0 }, { LV2_TIME__beatUnit, type, 8.0 },
                               { LV2_TIME__beatsPerBar, type, 6.0 }, { LV2_TIME__beatsPerMinute, type, 97.0 } });
        const auto p = r.reader.read (r.atoms.atoms());
        ASSERT_TRUE (p.has_value());
        EXPECT_EQ (p->frame, -72);
        EXPECT_EQ (p->speed, 1.0);
        EXPECT_EQ (p->bar, 3);
        EXPECT_EQ (p->barBeat, 2.0);
        EXPECT_EQ (p->beat, 14.0);
        EXPECT_EQ (p->beatUnit, 8.0);
        EXPECT_EQ (p->beatsPerBar, 6.0);
        EXPECT_EQ (p->bpm, 97.0);
    }

    Reading ardour;
    ardour.atoms.position (0, lv2test::ardourPosition (1024, 1.0, 0, 0.042708, 120.0));
    const auto p = ardour.reader.read (ardour.atoms.atoms());
    ASSERT_TRUE (p.has_value());
    EXPECT_EQ (p->barBeat, (double) 0.042708f);
    EXPECT_FALSE (p->beat.has_value());
}

// A key in a type that is no number is left out, as is a frame or bar that is no whole number.
TEST (Lv2TimeReader, LeavesOutWhatIsNoNumberOfItsKind)
{
    Reading r;
    r.atoms.position (0, { { LV2_TIME__bar, Type::String, 0.0 }, { LV2_TIME__frame, Type::Double, 10.5 },
                           { LV2_TIME__barBeat, Type::String, 0.0 }, { LV2_TIME__beatsPerMinute, Type::Float, 120.0 } });
    const auto p = r.reader.read (r.atoms.atoms());
    ASSERT_TRUE (p.has_value());
    EXPECT_FALSE (p->bar.has_value());
    EXPECT_FALSE (p->frame.has_value());
    EXPECT_FALSE (p->barBeat.has_value());
    EXPECT_EQ (p->bpm, 120.0);
}

// The last position of the block counts, with the frame it came at; other objects and MIDI are
// not positions, and a block without a position has none.
TEST (Lv2TimeReader, TakesTheBlocksLastPositionWithItsFrame)
{
    Reading r;
    EXPECT_FALSE (r.reader.read (r.atoms.atoms()).has_value());
    EXPECT_FALSE (r.reader.read (nullptr).has_value());

    r.atoms.position (0, { { LV2_TIME__bar, Type::Long, 1.0 } });
    r.atoms.position (200, { { LV2_TIME__bar, Type::Long, 2.0 } });
    LV2_Atom_Forge_Frame other;
    lv2_atom_forge_frame_time (&r.atoms.forge, 300);
    lv2_atom_forge_object (&r.atoms.forge, &other, 0, r.urids ("urn:greel:not-a-position"));
    lv2_atom_forge_key (&r.atoms.forge, r.urids (LV2_TIME__bar));
    lv2_atom_forge_long (&r.atoms.forge, 9);
    lv2_atom_forge_pop (&r.atoms.forge, &other);
    const uint8_t noteOn[3] { 0x90, 36, 100 };
    lv2_atom_forge_frame_time (&r.atoms.forge, 310);
    lv2_atom_forge_atom (&r.atoms.forge, 3, r.urids ("http://lv2plug.in/ns/ext/midi#MidiEvent"));
    lv2_atom_forge_write (&r.atoms.forge, noteOn, 3);

    const auto p = r.reader.read (r.atoms.atoms());
    ASSERT_TRUE (p.has_value());
    EXPECT_EQ (p->bar, 2);
    EXPECT_EQ (p->offset, 200);
}

// A sequence whose sizes run past its end (a host's fault) is read as far as it is whole: an
// event or a value that does not fit ends the reading, and what came before it stands.
TEST (Lv2TimeReader, ReadsAMalformedSequenceOnlyAsFarAsItIsWhole)
{
    struct Case { const char* what; std::function<void (uint8_t* sequence, size_t secondEvent)> spoil; bool bpmKept; };
    const Case cases[] = {
        { "the second event longer than the sequence", [] (uint8_t* seq, size_t second) {
              auto* event = reinterpret_cast<LV2_Atom_Event*> (seq + second);
              event->body.size = 1u << 30; }, false },
        { "the sequence shorter than its second event", [] (uint8_t* seq, size_t second) {
              reinterpret_cast<LV2_Atom*> (seq)->size = (uint32_t) (second + 4 - sizeof (LV2_Atom)); }, false },
        { "a value longer than its object", [] (uint8_t* seq, size_t second) {
              auto* property = reinterpret_cast<LV2_Atom_Property_Body*> (seq + second + sizeof (LV2_Atom_Event) + sizeof (LV2_Atom_Object_Body));
              property->value.size = 1u << 20; }, true },
        { "a float that holds two bytes", [] (uint8_t* seq, size_t second) {
              auto* property = reinterpret_cast<LV2_Atom_Property_Body*> (seq + second + sizeof (LV2_Atom_Event) + sizeof (LV2_Atom_Object_Body));
              property->value.size = 2; }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Reading r;
        r.atoms.position (0, { { LV2_TIME__bar, Type::Long, 1.0 } });
        const size_t second = r.atoms.forge.offset;
        r.atoms.position (64, { { LV2_TIME__beatsPerMinute, Type::Float, 90.0 } });
        c.spoil (r.atoms.buffer, second);
        const auto p = r.reader.read (reinterpret_cast<const LV2_Atom_Sequence*> (r.atoms.buffer));
        ASSERT_TRUE (p.has_value());
        if (c.bpmKept)
        {
            EXPECT_EQ (p->offset, 64); // the second position, with the broken value left out
            EXPECT_FALSE (p->bpm.has_value());
        }
        else
        {
            EXPECT_EQ (p->bar, 1); // the first position
        }
    }
}
