/*
 * Scans an LV2 atom sequence for time:Position objects and turns the last one into a TimePosition.
 * The constructor maps once every URI the reader compares against. read walks the sequence's
 * events, and for each Position object readPosition walks its properties. Each property value goes
 * to number, which accepts any of the four numeric atom types. Every read is bounded by the size
 * the enclosing atom declares, and a walk stops at the first event or property that claims more
 * bytes than are left.
 */
#include "processor/Lv2TimeReader.h"
#include "processor/Lv2AtomBytes.h"

#include <lv2/time/time.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace greel
{
namespace
{
// A whole number that a double holds exactly, or nothing.
std::optional<int64_t> whole (std::optional<double> x) noexcept
{
    // Below 9.0e15 the value stays under 2^53, where a double holds every integer exactly, so the
    // cast to int64_t cannot overflow. 4.0 gives 4, while 4.5, infinity, NaN or an absent value
    // give nothing.
    if (x.has_value() && std::isfinite (*x) && std::abs (*x) < 9.0e15 && *x == std::floor (*x))
        return (int64_t) *x;
    return {};
}
} // namespace

Lv2TimeReader::Lv2TimeReader (const LV2_URID_Map& map)
{
    auto id = [&] (const char* uri) { return map.map (map.handle, uri); };
    sequenceType = id (LV2_ATOM__Sequence);
    frameTime = id (LV2_ATOM__frameTime);
    objectType = id (LV2_ATOM__Object);
    blankType = id (LV2_ATOM__Blank);
    intType = id (LV2_ATOM__Int);
    longType = id (LV2_ATOM__Long);
    floatType = id (LV2_ATOM__Float);
    doubleType = id (LV2_ATOM__Double);
    positionType = id (LV2_TIME__Position);
    frameKey = id (LV2_TIME__frame);
    speedKey = id (LV2_TIME__speed);
    barKey = id (LV2_TIME__bar);
    barBeatKey = id (LV2_TIME__barBeat);
    beatKey = id (LV2_TIME__beat);
    beatUnitKey = id (LV2_TIME__beatUnit);
    beatsPerBarKey = id (LV2_TIME__beatsPerBar);
    bpmKey = id (LV2_TIME__beatsPerMinute);
}

std::optional<TimePosition> Lv2TimeReader::read (const LV2_Atom_Sequence* sequence) const noexcept
{
    if (sequence == nullptr || sequence->atom.type != sequenceType || sequence->atom.size < sizeof (LV2_Atom_Sequence_Body))
        return {};
    // A unit of 0 (unset) counts as frames. A sequence timed in beats leaves every offset at 0.
    const bool inFrames = sequence->body.unit == 0 || sequence->body.unit == frameTime;
    const auto* body = reinterpret_cast<const uint8_t*> (&sequence->body);
    const uint64_t size = sequence->atom.size;

    std::optional<TimePosition> last;
    // A whole event header must lie ahead; a trailing fragment shorter than one ends the scan.
    for (uint64_t at = sizeof (LV2_Atom_Sequence_Body); at + sizeof (LV2_Atom_Event) <= size;)
    {
        const auto event = loadAtomBytes<LV2_Atom_Event> (body + at);
        const uint64_t eventSize = event.body.size;
        // Worked out by subtraction, which cannot wrap because at plus a header fits in size. A
        // huge eventSize is therefore caught here instead of overflowing an addition.
        const uint64_t room = size - at - sizeof (LV2_Atom_Event);
        if (eventSize > room)
            break;
        const auto* object = body + at + sizeof (LV2_Atom_Event);
        if ((event.body.type == objectType || event.body.type == blankType) && eventSize >= sizeof (LV2_Atom_Object_Body)
            && loadAtomBytes<LV2_Atom_Object_Body> (object).otype == positionType)
        {
            TimePosition position;
            // Only frame times from 1 to 2^30-1 are kept, so the cast to int stays in range. A
            // frame time of 512 gives offset 512, while 0, a negative time or a beat-timed
            // sequence gives 0.
            position.offset = inFrames && event.time.frames > 0 && event.time.frames < (1 << 30) ? (int) event.time.frames : 0;
            readPosition (object, eventSize, position);
            // Each Position starts from a fresh TimePosition, so a later one replaces an earlier
            // one whole, not field by field.
            last = position;
        }
        // The next event starts after this event's body rounded up by atomPadded, as LV2 pads each
        // event to 8 bytes.
        at += sizeof (LV2_Atom_Event) + atomPadded (eventSize);
    }
    return last;
}

void Lv2TimeReader::readPosition (const uint8_t* object, uint64_t size, TimePosition& out) const noexcept
{
    for (uint64_t at = sizeof (LV2_Atom_Object_Body); at + sizeof (LV2_Atom_Property_Body) <= size;)
    {
        const auto property = loadAtomBytes<LV2_Atom_Property_Body> (object + at);
        const uint64_t valueSize = property.value.size;
        // The same subtraction bound as for events. A value larger than what remains of the object
        // ends the walk, and the fields read so far are kept.
        if (valueSize > size - at - sizeof (LV2_Atom_Property_Body))
            break;
        // The value atom starts at the property's value header, so number sees both its type and
        // its body. An unknown key is still stepped over.
        const auto value = number (object + at + offsetof (LV2_Atom_Property_Body, value), valueSize);
        const auto key = property.key;
        // frame and bar must be whole numbers: a Double bar of 3.0 reads as 3, and 3.5 leaves bar
        // empty. The other keys take any number as it came.
        if (key == frameKey)
            out.frame = whole (value);
        else if (key == barKey)
            out.bar = whole (value);
        else if (key == speedKey)
            out.speed = value;
        else if (key == barBeatKey)
            out.barBeat = value;
        else if (key == beatKey)
            out.beat = value;
        else if (key == beatUnitKey)
            out.beatUnit = value;
        else if (key == beatsPerBarKey)
            out.beatsPerBar = value;
        else if (key == bpmKey)
            out.bpm = value;
        at += sizeof (LV2_Atom_Property_Body) + atomPadded (valueSize);
    }
}

// A number atom of any of LV2's four numeric types (hosts differ: the bar comes as a Long from
// one, an Int from another); anything else is no number.
std::optional<double> Lv2TimeReader::number (const uint8_t* atom, uint64_t bodySize) const noexcept
{
    const auto header = loadAtomBytes<LV2_Atom> (atom);
    const auto* body = atom + sizeof (LV2_Atom);
    // Each type's body must hold its full width, so a Long with a 4-byte body is no number rather
    // than a read past the atom.
    if (header.type == intType && bodySize >= 4)
        return (double) loadAtomBytes<int32_t> (body);
    if (header.type == longType && bodySize >= 8)
        return (double) loadAtomBytes<int64_t> (body);
    if (header.type == floatType && bodySize >= 4)
        return (double) loadAtomBytes<float> (body);
    if (header.type == doubleType && bodySize >= 8)
        return loadAtomBytes<double> (body);
    return {};
}
} // namespace greel
