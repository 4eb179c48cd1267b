#include "engine/HitTables.h"
#include "engine/DrumModels.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace greel
{
namespace
{
bool sameRecording (const Hit& a, const Hit& b) noexcept
{
    return a.track == b.track && a.voice == b.voice && a.ratio == b.ratio && a.decay == b.decay
        && a.sampleRate == b.sampleRate && a.toneCoefficient == b.toneCoefficient;
}

bool isHat (const Hit& h) noexcept { return drum::modelIndex (h) == 2; }

// The models whose noise-free part is recorded apart from their noise: the snare's body, the hats'
// metal, and the tone of the rims with a click and of the conga.
bool hasPart (const Hit& h) noexcept
{
    switch (drum::modelIndex (h))
    {
        case 1:
        case 2:
        case 5:
        case 6:
        case 10:
        case 12: return true;
        default: return false;
    }
}

// The hat's metal depends on neither its track, its decay nor its tone; the snare's body not on its tone.
bool samePart (const Hit& a, const Hit& b) noexcept
{
    return drum::modelIndex (a) == drum::modelIndex (b) && a.voice == b.voice && a.ratio == b.ratio
        && a.sampleRate == b.sampleRate && (isHat (a) || a.decay == b.decay);
}

// An unused slot, else the one used longest ago that no sounding hit reads.
template <typename Slot, size_t size, typename Reading>
int freeSlot (const Slot (&slots)[size], Reading reading) noexcept
{
    int chosen = -1;
    for (int s = 0; s < (int) size; ++s)
    {
        if (reading (s))
            continue;
        if (! slots[s].used)
            return s;
        if (chosen < 0 || slots[s].lastUse < slots[chosen].lastUse)
            chosen = s;
    }
    return chosen;
}

template <typename Reads>
bool playsFrom (const Hit* voices, int count, Reads reads) noexcept
{
    for (int v = 0; v < count; ++v)
        if (voices[v].active && reads (voices[v]))
            return true;
    return false;
}

} // namespace

void HitTables::prepare (double sampleRate)
{
    capacity = (int) std::min (std::ceil (longestSeconds * sampleRate), (double) longestSamples);
    for (auto& slot : slots)
    {
        slot.samples.assign ((size_t) capacity, 0.0f);
        slot.used = slot.finished = false;
        slot.length = 0;
    }
    recording = -1;
    // A lane that has ended keeps reading one value past its hit's last: the padding keeps even the
    // last slot's reads inside.
    parts.assign ((size_t) partSlotCount * (size_t) capacity + 8, 0.0);
    for (auto& slot : partSlots)
        slot = PartSlot();
}

int HitTables::find (const Hit& hit) const noexcept
{
    for (int s = 0; s < slotCount; ++s)
        if (slots[s].used && sameRecording (slots[s].first, hit))
            return s;
    return -1;
}

void HitTables::claim (lanes::VectorPath path, Hit* voices, int count, int samples) noexcept
{
    if (capacity == 0)
        return;
    for (int v = 0; v < count; ++v)
    {
        Hit& hit = voices[v];
        if (! hit.active || hit.sampled || hit.table >= 0)
            continue;
        if (hit.part == nullptr && hasPart (hit))
            claimPart (hit, voices, count);
        // A hit reading its part may still go on from a whole recording once its noise has died.
        const int noiseFree = drum::noiseFreeFrom (hit);
        if (noiseFree < 0)
            continue;
        const int s = find (hit);
        if (s < 0)
        {
            // A hit longer than the storage is not recorded: it would never be of use.
            if (hit.steps == 0 && recording < 0 && drum::lastPossibleStep (hit) <= capacity)
                begin (hit, noiseFree, voices, count);
            continue;
        }
        auto& slot = slots[s];
        slot.lastUse = ++clock;
        // The hit's next sample is number `steps`; its last one must equal the recording's.
        const int next = hit.steps;
        if ((! slot.finished && s != recording) || next < slot.noiseFree || next >= slot.length)
            continue;
        if (next > 0 && hit.smoothLeft != slot.samples[(size_t) next - 1])
            continue;
        hit.table = s;
    }
    keepAhead (path, voices, count, samples);
}

void HitTables::keepAhead (lanes::VectorPath path, const Hit* voices, int count, int samples) noexcept
{
    int wholeNeeded = 0, partNeeded[partSlotCount] = {};
    for (int v = 0; v < count; ++v)
    {
        const Hit& hit = voices[v];
        if (! hit.active)
            continue;
        if (recording >= 0 && hit.table == recording)
            wholeNeeded = std::max (wholeNeeded, hit.steps + samples);
        for (int s = 0; s < partSlotCount && hit.part != nullptr; ++s)
            if (hit.part == partValues (s))
                partNeeded[s] = std::max (partNeeded[s], hit.steps + samples);
    }
    heard += samples;
    for (int s = 0; s < partSlotCount; ++s)
        if (partNeeded[s] > 0)
        {
            partSlots[s].lastRead = heard;
            recordPart (s, partNeeded[s]);
        }
    if (recording >= 0 && wholeNeeded > slots[recording].length)
        record (path, wholeNeeded - slots[recording].length);
}

void HitTables::begin (const Hit& hit, int noiseFree, const Hit* voices, int count) noexcept
{
    const int chosen = freeSlot (slots, [&] (int s) { return playsFrom (voices, count, [&] (const Hit& v) { return v.table == s; }); });
    if (chosen < 0)
        return;
    auto& slot = slots[chosen];
    slot.first = hit;
    slot.used = true;
    slot.finished = false;
    slot.length = 0;
    slot.noiseFree = noiseFree;
    slot.lastUse = ++clock;
    ghost = hit;
    ghost.part = nullptr; // the lone renderers work every part out themselves
    ghost.velocity = 1.0f;
    ghost.gainLeft = 1.0f;
    ghost.gainRight = 0.0f;
    recording = chosen;
}

void HitTables::claimPart (Hit& hit, const Hit* voices, int count) noexcept
{
    const int last = drum::lastPossibleStep (hit);
    for (int s = 0; s < partSlotCount; ++s)
    {
        auto& slot = partSlots[s];
        if (! slot.used || ! samePart (slot.ghost, hit))
            continue;
        slot.lastUse = ++clock;
        // The part holds no state of the hit's own: it can take over at any sample it has reached.
        if (hit.steps <= slot.length && last <= slot.target)
            hit.part = partValues (s);
        return;
    }
    if (hit.steps != 0 || last > capacity)
        return;
    const int chosen = freeSlot (partSlots, [&] (int s) { return playsFrom (voices, count, [&] (const Hit& v) { return v.part == partValues (s); }); });
    // Where more parts sound than there are slots, a part read within the longest part's time is
    // kept rather than recorded again and again: the hit works its part out itself.
    if (chosen < 0 || (partSlots[chosen].used && heard - partSlots[chosen].lastRead < capacity))
        return;
    auto& slot = partSlots[chosen];
    slot.ghost = hit;
    slot.used = true;
    slot.length = 0;
    // A hat's metal may be kept as long as storage allows, for open and closed hats of any decay alike.
    slot.target = isHat (hit) ? capacity : last;
    slot.lastUse = ++clock;
    hit.part = partValues (chosen);
}

void HitTables::recordPart (int s, int upTo) noexcept
{
    auto& slot = partSlots[s];
    const int end = std::min (upTo, slot.target);
    if (end <= slot.length)
        return;
    Hit& ghost = slot.ghost;
    double* out = partValues (s);
    const double dt = 1.0 / ghost.sampleRate;
    // The same steps as the models take: the time before the anchor, the anchor, then the part.
    auto each = [&] (auto part)
    {
        for (int& j = slot.length; j < end; ++j)
        {
            out[j] = part (ghost);
            ghost.time += dt;
        }
    };
    switch (drum::modelIndex (ghost))
    {
        case 1: each ([] (Hit& h) { return drum::snareBody (h, drum::anchorDue (h)); }); break;
        case 2:
            drum::hatMetalRun (ghost, out + slot.length, end - slot.length);
            slot.length = end;
            break;
        case 12:
            each ([] (Hit& h)
            {
                drum::anchorDue (h);
                return drum::congaTone (h, drum::take (h.decays[0]));
            });
            break;
        default:
            each ([] (Hit& h)
            {
                const bool anchored = drum::anchorDue (h);
                return drum::rimTone (h, anchored, drum::take (h.decays[0]));
            });
            break;
    }
}

void HitTables::record (lanes::VectorPath path, int samples) noexcept
{
    if (recording < 0)
        return;
    auto& slot = slots[recording];
    while (samples > 0 && ghost.active)
    {
        if (slot.length == capacity)
        {
            // Longer than the storage: left unfinished, so its hits keep rendering as they go.
            recording = -1;
            return;
        }
        const int n = std::min ({ samples, capacity - slot.length, scratchSize });
        float* out = slot.samples.data() + slot.length;
        std::fill (out, out + n, 0.0f);
        Engine::renderAlone (path, ghost, out, scratch, n);
        slot.length = ghost.active ? slot.length + n : ghost.steps;
        samples -= n;
    }
    if (! ghost.active)
    {
        slot.finished = true;
        recording = -1;
    }
}

void HitTables::play (lanes::VectorPath path, Hit& hit, float* left, float* right, int count) noexcept
{
    const auto& slot = slots[hit.table];
    const int n = std::min (count, slot.length - hit.steps);
    const float* from = slot.samples.data() + hit.steps;
    lanes::mixRecorded (path, from, hit.velocity, hit.gainLeft, hit.gainRight, left, right, n);
    // Only its place in the recording matters now: nothing else of it is read again. A recording
    // under way is carried on before the hit's next samples (keepAhead): its end is not yet the hit's.
    hit.steps += n;
    if (hit.steps >= slot.length && hit.table != recording)
        hit.active = false;
}
} // namespace greel
