#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <optional>

namespace greel
{
// What one LV2 time:Position said, as the host sent it: every field is optional (hosts send what
// they know), and none is judged here. offset is the sample of the block the message came at.
struct TimePosition
{
    int offset = 0;
    std::optional<int64_t> frame, bar;
    std::optional<double> speed, barBeat, beat, beatUnit, beatsPerBar, bpm;
};

// Reads the time:Position objects in an LV2 plug-in's atom input. The URIDs are mapped once
// (instantiate); reading allocates nothing, and every size is checked against the sequence's own,
// so a malformed sequence reads as far as it is whole.
class Lv2TimeReader
{
public:
    explicit Lv2TimeReader (const LV2_URID_Map& map);

    // The last time:Position in the block's sequence, if any came.
    std::optional<TimePosition> read (const LV2_Atom_Sequence* sequence) const noexcept;

private:
    void readPosition (const uint8_t* object, uint64_t size, TimePosition& out) const noexcept;
    std::optional<double> number (const uint8_t* atom, uint64_t bodySize) const noexcept;

    LV2_URID sequenceType, frameTime, objectType, blankType, intType, longType, floatType, doubleType;
    LV2_URID positionType, frameKey, speedKey, barKey, barBeatKey, beatKey, beatUnitKey, beatsPerBarKey, bpmKey;
};
} // namespace greel
