/*
 * Grows extra hits on a track's empty steps for one bar, deterministically from the pattern, the
 * track, the bar pair and the greels amount. greelBar reads the row once into a Grower, the
 * per-track rules add candidates, each carrying its own stepHash, and candidates are then
 * filtered, ordered and placed. A candidate survives when greels reaches its threshold and a
 * chance beats its hash's low 16 bits. Survivors are sorted by hash and placed up to a per-track
 * limit, each step at most once, with a velocity varied by other hash bits.
 */
#include "pattern/Growth.h"

#include <algorithm>

namespace greel
{
uint32_t stepHash (uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) noexcept
{
    uint32_t h = (b + 0x9E3779B9u + (a << 6) + (a >> 2)) ^ (a * 0x9E3779B1u);
    h ^= (h << 6) + (h >> 2) + c * 0x9E37u + 0x85EBCA6Bu;
    h ^= (h << 6) + (h >> 2) + d * 0x85EBCA77u + 0xC2B2AE35u;
    h ^= (h << 6) + (h >> 2) + 0x27D4EB2Fu + k * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x85EBCA77u;
    h ^= h >> 13;
    h *= 0xC2B2AE3Du;
    h ^= h >> 16;
    return h;
}

namespace
{
// Caps the fixed candidate array; add ignores anything beyond it.
constexpr int maxCandidates = 96;

struct Cand
{
    int step;
    int parent;
    float threshold;
    float weight;
    float velocity;
    uint32_t hash;
};

// Everything one call of the growth works on, all on the stack.
struct Grower
{
    int track;
    int length;
    uint32_t pair;
    int row[numSteps];      // the track's cells, read once so the call sees one row
    int planted[numSteps];
    int numPlanted = 0;
    float top = 0.0f;
    Cand cands[maxCandidates];
    int numCands = 0;

    // Wraps in both directions: with length 16, -1 becomes 15 and 18 becomes 2.
    int wrap (int x) const noexcept { return ((x % length) + length) % length; }
    float velocityOf (int position) const noexcept { return (float) row[position] / 127.0f; }

    // Targets that already hold a hit are rejected, so only empty steps can grow; the same step
    // can still be collected more than once, and placement later keeps the first one in hash
    // order.
    void add (int target, int parent, float threshold, float weight, float velocity, uint32_t kind) noexcept
    {
        const int step = wrap (target);
        if (row[step] >= 1 || numCands >= maxCandidates)
            return;
        cands[numCands++] = { step, parent, threshold, weight, velocity,
                              stepHash ((uint32_t) track, (uint32_t) step, (uint32_t) parent, pair, kind) };
    }

    // A rule whose velocity is a factor of the parent's velocity.
    void fromParent (int target, int parent, float threshold, float weight, float factor, uint32_t kind) noexcept
    {
        add (target, parent, threshold, weight, factor * velocityOf (parent), kind);
    }
};

void collectKick (Grower& g, int v)
{
    g.fromParent (v - 1, v, 0.30f, 0.55f, 0.55f, 1);
    if (v % 4 == 0)
        g.fromParent (v + 2, v, 0.40f, 0.50f, 0.65f, 2);
    g.fromParent (v + 3, v, 0.65f, 0.35f, 0.55f, 3);
}

void collectSnare (Grower& g, int v)
{
    g.fromParent (v - 1, v, 0.25f, 0.60f, 0.28f, 1);
    g.fromParent (v - 3, v, 0.45f, 0.45f, 0.22f, 2);
    g.fromParent (v + 1, v, 0.35f, 0.50f, 0.25f, 3);
    g.fromParent (v + 3, v, 0.70f, 0.30f, 0.20f, 4);
}

void collectSnareRoll (Grower& g)
{
    // Safe to index because greelBar returns early when nothing is planted; the rise comes from
    // the ascending factors applied to the loudest planted velocity.
    const int last = g.planted[g.numPlanted - 1];
    const int len = g.length;
    g.add (len - 3, last, 0.60f, 0.85f, 0.45f * g.top, 5);
    g.add (len - 2, last, 0.60f, 0.85f, 0.57f * g.top, 5);
    g.add (len - 1, last, 0.60f, 0.85f, 0.69f * g.top, 5);
}

void collectHat (Grower& g)
{
    struct Feel
    {
        float threshold, weight, factor;
        uint32_t kind;
    };
    // [mode][q - 1]
    static constexpr Feel feels[3][3] = {
        { { 0.25f, 0.85f, 0.55f, 1 }, { 0.35f, 0.40f, 0.70f, 6 }, { 0.25f, 0.85f, 0.46f, 1 } },
        { { 0.25f, 0.90f, 0.55f, 2 }, { 0.35f, 0.40f, 0.70f, 6 }, { 0.55f, 0.35f, 0.42f, 3 } },
        { { 0.60f, 0.30f, 0.42f, 5 }, { 0.35f, 0.40f, 0.70f, 6 }, { 0.30f, 0.80f, 0.50f, 4 } },
    };
    // The mode depends only on the bar pair, so both bars of a pair share one hat feel.
    const uint32_t mode = stepHash (2, g.pair, 77, 0, 0) % 3;

    for (int l = 0; l < g.length; ++l)
    {
        const int q = l % 4;
        // Steps on every fourth position and steps that are already planted are skipped, so q is 1
        // to 3 and indexes the feel's column.
        if (g.row[l] >= 1 || q == 0)
            continue;

        int parent = l;
        // Walks back, wrapping, to the nearest planted step; one always exists, so the parent is
        // never the step itself.
        for (int back = 1; back <= g.length; ++back)
        {
            parent = g.wrap (l - back);
            if (g.row[parent] >= 1)
                break;
        }
        const Feel& f = feels[mode][q - 1];
        g.fromParent (l, parent, f.threshold, f.weight, f.factor, f.kind);
    }
}

void collectOpenHat (Grower& g, int v)
{
    g.fromParent (v + g.length / 2, v, 0.50f, 0.40f, 0.70f, 1);
    g.fromParent (g.length - 1, v, 0.65f, 0.35f, 0.70f, 2);
}

void collectTomFill (Grower& g)
{
    const int last = g.planted[g.numPlanted - 1];
    const int len = g.length;
    // 0.65000004 is deliberate: the value just above the float nearest 0.65.
    g.add (len - 4, last, 0.50f, 0.85f, 0.55f * g.top, 1);
    g.add (len - 3, last, 0.50f, 0.85f, 0.65000004f * g.top, 1);
    g.add (len - 2, last, 0.50f, 0.85f, 0.75f * g.top, 1);
    g.add (len - 1, last, 0.50f, 0.85f, 0.85f * g.top, 1);
}

void collectPlantedRules (Grower& g, int v)
{
    switch (g.track)
    {
        case 0: collectKick (g, v); break;
        case 1: collectSnare (g, v); break;
        case 3: collectOpenHat (g, v); break;
        case 4: g.fromParent (v + 2, v, 0.80f, 0.40f, 0.50f, 2); break;
        case 5:
            g.fromParent (v + 3, v, 0.45f, 0.40f, 0.45f, 1);
            g.fromParent (v - 2, v, 0.70f, 0.30f, 0.40f, 2);
            break;
        case 6:
            g.fromParent (v + 2, v, 0.35f, 0.50f, 0.50f, 1);
            g.fromParent (v + 5, v, 0.55f, 0.40f, 0.45f, 2);
            break;
        default:
            g.fromParent (v + 3, v, 0.30f, 0.55f, 0.55f, 1);
            g.fromParent (v + 6, v, 0.50f, 0.40f, 0.45f, 2);
            g.fromParent (v - 2, v, 0.70f, 0.30f, 0.40f, 3);
            break;
    }
}

// The snare roll and tom fill only come in the fourth bar of four and above their greels
// thresholds; track 4 otherwise uses its planted rules only when greels exceeds 0.8, and track 2
// always uses the hat rule.
void collect (Grower& g, float greels, bool fourthBar)
{
    const auto forEachPlanted = [&g]
    {
        for (int i = 0; i < g.numPlanted; ++i)
            collectPlantedRules (g, g.planted[i]);
    };

    switch (g.track)
    {
        case 1:
            forEachPlanted();
            if (fourthBar && greels > 0.55f)
                collectSnareRoll (g);
            break;
        case 2:
            collectHat (g);
            break;
        case 4:
            if (fourthBar && greels > 0.4f)
                collectTomFill (g);
            else if (greels > 0.8f)
                forEachPlanted();
            break;
        default:
            forEachPlanted();
            break;
    }
}

// Truncation gives the count: track 0 at greels 0.5 gets (int) 1.1 + 1 = 2 hits.
int limitOf (int track, float greels)
{
    switch (track)
    {
        case 0: return (int) (2.2f * greels) + 1;
        case 1: return (int) (3.5f * greels) + 1;
        case 2: return (int) (8.0f * greels) + 2;
        case 3: return (int) (1.5f * greels) + 1;
        case 4: return 4;
        case 5: return (int) (1.5f * greels) + 1;
        case 6: return (int) (2.0f * greels) + 1;
        default: return (int) (2.0f * greels) + 2;
    }
}
} // namespace

void greelBar (const Pattern& pattern, int track, int bar, int length, float greels, GreelCell* out) noexcept
{
    // Every one of the numSteps cells is cleared before the inputs are checked, so an early return
    // still leaves an empty bar.
    for (int p = 0; p < numSteps; ++p)
        out[p] = GreelCell {};

    // The grid has eight rows and sixteen columns; anything outside them grows nothing.
    if (greels < 0.01f || length < 1 || length > numSteps || track < 0 || track >= numTracks)
        return;

    Grower g;
    g.track = track;
    g.length = length;
    // Bars 0 and 1, and 2 and 3, share the same pair and therefore the same hashes.
    g.pair = (uint32_t) (bar / 2);

    for (int p = 0; p < g.length; ++p)
    {
        g.row[p] = pattern.cell (track, p);
        if (g.row[p] >= 1)
        {
            g.planted[g.numPlanted++] = p;
            g.top = std::max (g.top, g.velocityOf (p));
        }
    }
    if (g.numPlanted == 0)
        return;

    // A negative bar never counts as a fourth bar.
    collect (g, greels, bar >= 0 && bar % 4 == 3);

    Cand kept[maxCandidates];
    int numKept = 0;
    for (int i = 0; i < g.numCands; ++i)
    {
        const Cand& c = g.cands[i];
        // With weight 0.55 and greels 0.5 the chance is 0.55, so the candidate survives when its
        // low 16 hash bits are below about 36045.
        const float chance = std::min (c.weight * (0.5f + greels), 1.0f);
        if (greels >= c.threshold && chance > (float) (c.hash & 0xFFFFu) / 65536.0f)
            kept[numKept++] = c;
    }
    if (numKept == 0)
        return;

    // Ordering by hash rather than by step makes the limit pick a mix of steps that depends on the
    // hash.
    std::sort (kept, kept + numKept, [] (const Cand& x, const Cand& y) { return x.hash < y.hash; });

    const int limit = limitOf (track, greels);
    int placed = 0;
    for (int i = 0; i < numKept && placed < limit; ++i)
    {
        const Cand& c = kept[i];
        if (out[c.step].velocity > 0.0f)
            continue;
        // Scales the velocity by a factor between 0.9 and 1.1 taken from hash bits 7 to 22, then
        // clamps it to 0.05 to 0.95.
        const float variation = 0.9f + 0.2f * (float) ((c.hash >> 7) & 0xFFFFu) / 65536.0f;
        out[c.step].velocity = std::max (std::min (c.velocity * variation, 0.95f), 0.05f);
        out[c.step].parent = c.parent;
        ++placed;
    }
}
} // namespace greel
