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
}

int HitTables::find (const Hit& hit) const noexcept
{
    for (int s = 0; s < slotCount; ++s)
        if (slots[s].used && sameRecording (slots[s].first, hit))
            return s;
    return -1;
}

void HitTables::claim (Hit* voices, int count) noexcept
{
    if (capacity == 0)
        return;
    for (int v = 0; v < count; ++v)
    {
        Hit& hit = voices[v];
        if (! hit.active || hit.sampled || hit.table >= 0)
            continue;
        const int noiseFree = drum::noiseFreeFrom (hit);
        if (noiseFree < 0)
            continue;
        const int s = find (hit);
        if (s < 0)
        {
            if (hit.steps == 0 && recording < 0)
                begin (hit, noiseFree, voices, count);
            continue;
        }
        auto& slot = slots[s];
        slot.lastUse = ++clock;
        // The hit's next sample is number `steps`; its last one must equal the recording's.
        const int next = hit.steps;
        if (! slot.finished || next < slot.noiseFree || next >= slot.length)
            continue;
        if (next > 0 && hit.smoothLeft != slot.samples[(size_t) next - 1])
            continue;
        hit.table = s;
    }
}

void HitTables::begin (const Hit& hit, int noiseFree, const Hit* voices, int count) noexcept
{
    // An unused slot, else the one used longest ago that no hit plays from.
    int chosen = -1;
    for (int s = 0; s < slotCount; ++s)
    {
        bool playing = false;
        for (int v = 0; v < count; ++v)
            playing = playing || (voices[v].active && voices[v].table == s);
        if (playing)
            continue;
        if (! slots[s].used)
        {
            chosen = s;
            break;
        }
        if (chosen < 0 || slots[s].lastUse < slots[chosen].lastUse)
            chosen = s;
    }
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
    ghost.velocity = 1.0f;
    ghost.gainLeft = 1.0f;
    ghost.gainRight = 0.0f;
    recording = chosen;
}

void HitTables::record (int samples) noexcept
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
        Engine::renderAlone (ghost, out, scratch, n);
        slot.length = ghost.active ? slot.length + n : ghost.steps;
        samples -= n;
    }
    if (! ghost.active)
    {
        slot.finished = true;
        recording = -1;
    }
}

void HitTables::play (Hit& hit, float* left, float* right, int count) noexcept
{
    const auto& slot = slots[hit.table];
    const int n = std::min (count, slot.length - hit.steps);
    const float* from = slot.samples.data() + hit.steps;
    const float velocity = hit.velocity, gainLeft = hit.gainLeft, gainRight = hit.gainRight;
    for (int j = 0; j < n; ++j)
    {
        const float scaled = from[j] * velocity;
        left[j] += scaled * gainLeft;
        right[j] += scaled * gainRight;
    }
    hit.steps += n;
    hit.time += n / hit.sampleRate;
    if (n > 0)
        hit.smoothLeft = from[n - 1];
    if (hit.steps >= slot.length)
        hit.active = false;
}
} // namespace greel
