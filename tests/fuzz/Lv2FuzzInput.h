#pragma once

// The LV2 entry's fuzz input: bytes that code a host's blocks of atom input, so that any bytes are
// a run of blocks. The first byte picks the host (bit 0: it hands out the output position; bits 2
// and 3: how it fills the time keys) and the form (bit 1: the rest is one block's raw sequence
// body, sizes and all, for the reader alone).
// Otherwise each block is a byte of messages (0 to 3) and one of length (in 8 samples, less one),
// then per message an offset byte (x 8 samples) and a field count (0 to 15), then per field
// a key byte (one of the eight time keys, or a key that is none), a type byte (Int, Long, Float,
// Double or String) and eight value bytes.
#include "processor/HostPosition.h"
#include "processor/Lv2TimeReader.h"
#include "tests/support/TimePositionForge.h"

#include <cstring>
#include <vector>

namespace fuzz
{
inline const char* const lv2Keys[] = { LV2_TIME__frame, LV2_TIME__speed, LV2_TIME__bar, LV2_TIME__barBeat,
                                       LV2_TIME__beat, LV2_TIME__beatUnit, LV2_TIME__beatsPerBar,
                                       LV2_TIME__beatsPerMinute, "urn:greel:not-a-time-key" };

struct Lv2Block
{
    const LV2_Atom_Sequence* atoms;
    int samples;
};

class Lv2Input
{
public:
    Lv2Input (const uint8_t* data, size_t size) : at (data), end (data + size) {}

    bool outputHost() { return (header() & 1) != 0; }
    bool raw() { return (header() & 2) != 0; }
    greel::Lv2Dialect dialect()
    {
        constexpr greel::Lv2Dialect dialects[] = { greel::Lv2Dialect::everyBlock, greel::Lv2Dialect::transport,
                                                   greel::Lv2Dialect::qtractor, greel::Lv2Dialect::vocabulary };
        return dialects[(header() >> 2) & 3];
    }

    // The next block forged into `sequence`, or false when the bytes are used up.
    bool next (lv2test::Sequence& sequence, Lv2Block& block)
    {
        header();
        if (raw())
            return nextRaw (sequence, block);
        if (at >= end)
            return false;
        const int messages = *at++ % 4;
        block.samples = 8 * (1 + byte());
        sequence.clear();
        for (int m = 0; m < messages && at < end; ++m)
        {
            const int offset = 8 * byte();
            const int fields = byte() % 16;
            LV2_Atom_Forge_Frame object;
            auto& forge = sequence.forge;
            lv2_atom_forge_frame_time (&forge, offset);
            lv2_atom_forge_object (&forge, &object, 0, sequence.urids (LV2_TIME__Position));
            for (int f = 0; f < fields; ++f)
            {
                lv2_atom_forge_key (&forge, sequence.urids (lv2Keys[byte() % 9]));
                const int type = byte() % 5;
                uint8_t value[8] {};
                for (auto& v : value)
                    v = byte();
                if (type == 0)
                    lv2_atom_forge_int (&forge, load<int32_t> (value));
                else if (type == 1)
                    lv2_atom_forge_long (&forge, load<int64_t> (value));
                else if (type == 2)
                    lv2_atom_forge_float (&forge, load<float> (value));
                else if (type == 3)
                    lv2_atom_forge_double (&forge, load<double> (value));
                else
                    lv2_atom_forge_string (&forge, reinterpret_cast<const char*> (value), 8);
            }
            lv2_atom_forge_pop (&forge, &object);
        }
        block.atoms = sequence.atoms();
        return true;
    }

private:
    template <typename T>
    static T load (const uint8_t* bytes)
    {
        T value;
        std::memcpy (&value, bytes, sizeof (T));
        return value;
    }

    uint8_t header()
    {
        if (! headerRead)
        {
            headerByte = at < end ? *at++ : 0;
            headerRead = true;
        }
        return headerByte;
    }

    uint8_t byte() { return at < end ? *at++ : 0; }

    bool nextRaw (lv2test::Sequence& sequence, Lv2Block& block)
    {
        if (rawDone)
            return false;
        rawDone = true;
        const size_t length = std::min ((size_t) (end - at), sizeof (sequence.buffer) - sizeof (LV2_Atom));
        auto* atom = reinterpret_cast<LV2_Atom*> (sequence.buffer);
        atom->size = (uint32_t) length;
        atom->type = sequence.urids (LV2_ATOM__Sequence);
        std::memcpy (sequence.buffer + sizeof (LV2_Atom), at, length);
        block.atoms = reinterpret_cast<const LV2_Atom_Sequence*> (sequence.buffer);
        block.samples = 256;
        return true;
    }

    const uint8_t* at;
    const uint8_t* end;
    uint8_t headerByte = 0;
    bool headerRead = false, rawDone = false;
};

// Codes blocks for a seed: each message a list of (key index, type, value).
struct Lv2SeedField
{
    int key, type;
    double value;
};

inline void appendLv2Block (std::vector<uint8_t>& out, int samples, const std::vector<std::vector<Lv2SeedField>>& messages)
{
    out.push_back ((uint8_t) messages.size());
    out.push_back ((uint8_t) (samples / 8 - 1));
    for (const auto& message : messages)
    {
        out.push_back (0);
        out.push_back ((uint8_t) message.size());
        for (const auto& f : message)
        {
            out.push_back ((uint8_t) f.key);
            out.push_back ((uint8_t) f.type);
            uint8_t value[8] {};
            if (f.type == 0)
            {
                const auto v = (int32_t) f.value;
                std::memcpy (value, &v, 4);
            }
            else if (f.type == 1)
            {
                const auto v = (int64_t) f.value;
                std::memcpy (value, &v, 8);
            }
            else if (f.type == 2)
            {
                const auto v = (float) f.value;
                std::memcpy (value, &v, 4);
            }
            else
            {
                std::memcpy (value, &f.value, 8);
            }
            out.insert (out.end(), value, value + 8);
        }
    }
}
} // namespace fuzz
