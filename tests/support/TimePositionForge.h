#pragma once

// Forges an LV2 plug-in's atom input as a host does: a sequence of time:Position objects with
// whichever keys, atom types and values a case needs (tests and fuzzers).
#include "tests/support/Lv2Urids.h"

#include <lv2/atom/forge.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace lv2test
{
enum class Type { Int, Long, Float, Double, String };

// One key of a time:Position, with the atom type it is sent as.
struct Field
{
    const char* key;
    Type type;
    double value;
};

// Ardour's time:Position: every key it sends, each in the type it sends it.
inline std::vector<Field> ardourPosition (int64_t frame, double speed, int64_t bar, double barBeat, double bpm,
                                          double beatsPerBar = 4.0, int beatUnit = 4)
{
    return { { LV2_TIME__frame, Type::Long, (double) frame },     { LV2_TIME__speed, Type::Float, speed },
             { LV2_TIME__bar, Type::Long, (double) bar },         { LV2_TIME__barBeat, Type::Float, barBeat },
             { LV2_TIME__beatUnit, Type::Int, (double) beatUnit }, { LV2_TIME__beatsPerBar, Type::Float, beatsPerBar },
             { LV2_TIME__beatsPerMinute, Type::Float, bpm } };
}

// Writes one time:Position event into a sequence being forged.
inline void forgePosition (LV2_Atom_Forge& forge, Urids& urids, int64_t offset, const std::vector<Field>& fields)
{
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time (&forge, offset);
    lv2_atom_forge_object (&forge, &object, 0, urids (LV2_TIME__Position));
    for (const auto& f : fields)
    {
        lv2_atom_forge_key (&forge, urids (f.key));
        switch (f.type)
        {
            case Type::Int: lv2_atom_forge_int (&forge, (int32_t) f.value); break;
            case Type::Long: lv2_atom_forge_long (&forge, (int64_t) f.value); break;
            case Type::Float: lv2_atom_forge_float (&forge, (float) f.value); break;
            case Type::Double: lv2_atom_forge_double (&forge, f.value); break;
            case Type::String: lv2_atom_forge_string (&forge, "4", 1); break;
        }
    }
    lv2_atom_forge_pop (&forge, &object);
}

// A sequence in a buffer of its own, filled event by event.
struct Sequence
{
    Urids& urids;
    alignas (8) uint8_t buffer[1 << 16] {};
    LV2_Atom_Forge forge;
    LV2_Atom_Forge_Frame frame;

    explicit Sequence (Urids& u) : urids (u)
    {
        lv2_atom_forge_init (&forge, &urids.map);
        clear();
    }

    void clear()
    {
        lv2_atom_forge_set_buffer (&forge, buffer, sizeof (buffer));
        lv2_atom_forge_sequence_head (&forge, &frame, 0);
    }

    void position (int64_t offset, const std::vector<Field>& fields) { forgePosition (forge, urids, offset, fields); }

    // The sequence as a plug-in's input port sees it (the frame is closed on every call, so
    // events may still be added after).
    const LV2_Atom_Sequence* atoms()
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (buffer);
        sequence->atom.size = (uint32_t) (forge.offset - sizeof (LV2_Atom));
        return sequence;
    }
};
} // namespace lv2test
