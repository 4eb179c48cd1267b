/*
 * Reduces a kit's slices to distinct ones and gives each of the eight drum tracks at most one of
 * them. dedupe ranks slices by strength times peak, drops any within distance 0.4 of one already
 * kept, caps the kept set at 24 and restores time order. assign then scores every slice for every
 * track with trapezoid memberships and hands out pairs greedily, best score first, subject to a
 * per-track threshold. assigned holds indices into the deduplicated slices, so assign must run
 * after dedupe.
 */
#include "usersound/Kit.h"

#include <algorithm>
#include <cmath>

namespace greel
{
namespace
{
// How far apart two slices sound: band shares, then brightness, noisiness and length on log scales.
float distance (const Slice& s, const Slice& k)
{
    // Band differences add first. Example: two slices equal but for centroids of 200 and 800 Hz
    // differ by 0.4 × log2 4 = 0.8, well past the 0.4 duplicate limit.
    float d = 0.0f;
    for (int b = 0; b < 5; ++b)
        d += std::abs (s.bands[b] - k.bands[b]);
    // The 30 Hz and 0.01 s floors keep log2 finite when a centroid or decay is zero.
    d += 0.4f * std::abs (std::log2 (std::max (s.centroid, 30.0f) / std::max (k.centroid, 30.0f)));
    d += 0.5f * std::abs (s.flatness - k.flatness);
    d += 0.3f * std::abs (std::log2 (std::max (s.decay, 0.01f) / std::max (k.decay, 0.01f)));
    return d;
}

// A clap wants a few bursts; a single one never helps it.
float burstScore (int bursts)
{
    if (bursts >= 2 && bursts <= 6)
        return 1.0f;
    // Seven bursts score 2/3, eight score 1/3.
    if (bursts == 7 || bursts == 8)
        return (float) (9 - bursts) / 3.0f;
    return 0.0f;
}

// One threshold per track index. A track whose best free pair scores below its threshold stays at
// -1.
constexpr float thresholds[8] = { 0.45f, 0.45f, 0.45f, 0.45f, 0.4f, 0.45f, 0.45f, 0.3f };
} // namespace

// Keeps up to 24 slices that sound different, strongest and loudest first.
void Kit::dedupe()
{
    // std::sort is not stable, so slices with equal strength times peak keep no set order.
    std::vector<Slice> order = slices;
    std::sort (order.begin(), order.end(),
               [] (const Slice& a, const Slice& b) { return a.strength * a.peak > b.strength * b.peak; });

    std::vector<Slice> kept;
    for (const auto& s : order)
    {
        bool duplicate = false;
        for (const auto& k : kept)
            if (distance (s, k) < 0.4f)
            {
                duplicate = true;
                break;
            }
        // Once 24 are kept, later slices are only compared, never added.
        if (! duplicate && kept.size() < 24)
            kept.push_back (s);
    }

    // Back in time order; the indices that assign records refer to this order.
    std::sort (kept.begin(), kept.end(), [] (const Slice& a, const Slice& b) { return a.start < b.start; });
    slices = std::move (kept);
}

// Example: T(0.075, 0.05, 0.1, 1, 2) = 0.025 / 0.05 = 0.5. When a equals b, or c equals d, the
// earlier tests return before that edge's division, so no zero divide happens.
float Kit::T (float x, float a, float b, float c, float d)
{
    if (x < a)
        return 0.0f;
    if (x < b)
        return (x - a) / (b - a);
    if (x <= c)
        return 1.0f;
    if (x < d)
        return (d - x) / (d - c);
    return 0.0f;
}

float Kit::score (const Slice& s, int drum)
{
    const float b0 = s.bands[0], b1 = s.bands[1], b4 = s.bands[4];
    const float c = s.centroid, f = s.flatness, p = s.periodicity, d = s.decay;
    const int n = s.bursts;

    // A first corner of -1 makes a membership full from 0 up to the next corner for non-negative
    // inputs.
    const float noisy = T (f, 0.05f, 0.1f, 1.0f, 2.0f);
    const float tonal = T (f, -1.0f, 0.0f, 0.1f, 0.22f);
    const float periodic = T (p, 0.35f, 0.65f, 1.0f, 2.0f);
    // A pitch counts only with periodicity above 0.4 and a positive pitch. Otherwise drum 0 takes
    // a neutral 0.45 for that term, and drum 4 takes 0.
    const bool pitched = p > 0.4f && s.pitch > 0.0f;
    const float lowShare = b0 + b1;

    switch (drum)
    {
        // The weights of cases 0 to 5 each sum to 1, so those scores lie in 0..1. Case 6 tops out
        // at 0.95.
        case 0:
            return 0.35f * T (b0 + 0.3f * b1, 0.5f, 0.75f, 1.2f, 2.0f) + 0.2f * T (c, 0.0f, 0.0f, 300.0f, 700.0f)
                   + 0.2f * (pitched ? T (s.pitch, 25.0f, 38.0f, 100.0f, 140.0f) : 0.45f)
                   + 0.15f * T (d, 0.02f, 0.04f, 0.2f, 0.33f) + 0.1f * T (b4, -1.0f, 0.0f, 0.01f, 0.05f);
        case 1:
            return 0.22f * T (c, 350.0f, 600.0f, 4500.0f, 8000.0f) + 0.22f * noisy
                   + 0.18f * T (b1 + 0.5f * b0, 0.12f, 0.3f, 0.95f, 1.2f) + 0.14f * T (b4, 0.0f, 0.03f, 0.45f, 0.65f)
                   + 0.14f * T (d, 0.05f, 0.09f, 0.3f, 0.6f) + 0.1f * T (b0, -1.0f, 0.0f, 0.25f, 0.6f);
        case 2:
        case 3:
        {
            // Tracks 2 and 3 share one formula, differing only in decay: a short decay for 2, a
            // longer one for 3.
            const float length = drum == 2 ? T (d, 0.0f, 0.0f, 0.075f, 0.14f) : T (d, 0.07f, 0.12f, 1.0f, 1.6f);
            return 0.32f * T (c, 3200.0f, 5000.0f, 15000.0f, 21000.0f) + 0.22f * T (b4, 0.2f, 0.45f, 1.0f, 2.0f)
                   + 0.26f * length + 0.1f * noisy + 0.1f * T (lowShare, -1.0f, 0.0f, 0.02f, 0.1f);
        }
        case 4:
            return 0.25f * periodic + 0.25f * (pitched ? T (s.pitch, 70.0f, 95.0f, 270.0f, 380.0f) : 0.0f)
                   + 0.2f * tonal + 0.1f * T (d, 0.1f, 0.18f, 0.6f, 1.0f) + 0.1f * T (b4, -1.0f, 0.0f, 0.03f, 0.1f)
                   + 0.1f * T (lowShare, 0.5f, 0.8f, 1.2f, 2.0f);
        case 5:
            return 0.2f * burstScore (n) + 0.22f * T (c, 900.0f, 1500.0f, 3800.0f, 5200.0f) + 0.15f * noisy
                   + 0.12f * T (d, 0.04f, 0.08f, 0.35f, 0.6f) + 0.21f * T (lowShare, -1.0f, 0.0f, 0.1f, 0.3f)
                   + 0.1f * T (b4, 0.03f, 0.08f, 0.35f, 0.55f);
        case 6:
            return 0.35f * T (d, 0.0f, 0.0f, 0.05f, 0.1f) + 0.2f * T (c, 700.0f, 1500.0f, 5000.0f, 8500.0f)
                   + 0.15f * T (p, 0.15f, 0.35f, 1.0f, 2.0f) + 0.15f * T (lowShare, -1.0f, 0.0f, 0.2f, 0.5f)
                   + (n < 2 ? 0.1f : 0.03f);
        default:
            // Never below 0.3, which is track 7's threshold, so track 7 goes without a slice only
            // when tracks 0 to 6 have taken every slice.
            return 0.3f + 0.2f * periodic + 0.2f * T (c, 400.0f, 800.0f, 4500.0f, 9000.0f)
                   + 0.1f * T (d, 0.03f, 0.06f, 0.5f, 1.0f);
    }
}

// Greedy: the best remaining score first, one slice per track and one track per slice.
void Kit::assign()
{
    assigned.fill (-1);
    assignedScore.fill (0.0f);

    struct Pair
    {
        float score;
        int32_t drum;
        int32_t slice;
    };
    std::vector<Pair> pairs;
    // One pair per track and slice: 8 × slices.
    pairs.reserve (8 * slices.size());
    for (int32_t drum = 0; drum < 8; ++drum)
        for (int32_t i = 0; i < (int32_t) slices.size(); ++i)
            pairs.push_back ({ score (slices[(size_t) i], drum), drum, i });

    // Equal scores fall in no set order.
    std::sort (pairs.begin(), pairs.end(), [] (const Pair& a, const Pair& b) { return a.score > b.score; });

    std::vector<bool> used (slices.size(), false);
    for (const auto& p : pairs)
    {
        // Skips pairs below the track's threshold, tracks already filled and slices already used,
        // so each track and each slice is taken at most once.
        if (p.score < thresholds[p.drum] || assigned[(size_t) p.drum] != -1 || used[(size_t) p.slice])
            continue;
        assigned[(size_t) p.drum] = p.slice;
        assignedScore[(size_t) p.drum] = p.score;
        used[(size_t) p.slice] = true;
    }
}
} // namespace greel
