#pragma once

// Hits that hear noise, of any family, rendered eight side by side: their recursions (noise, one or
// two one-pole filters, falling envelopes, the tone filter) pay their latency once for all eight,
// and the few noisy voices of a typical beat fill one group whatever their families. Each is a
// noise generator, filters, envelopes and a recorded noise-free part (Hit::part), mixed by one of
// two formulas: the hats, in the low four lanes, by ((noise x g) x h + part) x envelope x k; the
// snares, claps, rims and congas, in the high four, by (envelope x G) x H + part, where G and H are
// each either the filtered noise or a constant and the envelope is share x decays[0] + a second
// one (the clap's bursts, a click). Each lane gives the bits of its model's one-voice form: the same
// operations in the same order, the formulas only adding factors of one and terms of minus zero,
// which change no value.
#include "engine/Hit.h"
#include "engine/Lanes.h"

#include <cstdint>

namespace greel::noisy
{
inline constexpr int width = 8, half = 4;

// Which half of a group the hit renders in, when it renders in a noisy group now: a clap, or a hat,
// snare, rim or conga whose noise-free part is recorded.
enum class Place
{
    none,
    low, // the hats
    high // the snares, claps, rims and congas
};
Place placeOf (const Hit& hit) noexcept;

struct alignas (64) Group
{
    // The running state, lane by lane; the kernel keeps it in registers while it runs.
    alignas (32) double time[width] = {};
    alignas (32) double envelope[width] = {}; // decays[0]
    alignas (32) double second[width] = {};   // the clap's bursts or a click (-0 where none)
    alignas (32) uint32_t noise[width] = {};
    alignas (32) float first[width] = {};    // the clap's first filter
    alignas (32) float filtered[width] = {}; // the one filter of the others, the clap's second
    alignas (32) float smooth[width] = {};
    alignas (32) int32_t partAt[width] = {}; // where each lane reads its part, from partBase

    // What each lane's model makes of them.
    alignas (32) double dt[width] = {};
    alignas (32) double factor[width] = {};
    alignas (32) double secondFactor[width] = {};
    alignas (32) double share[width] = {}; // the high lanes' envelope: share x decays[0] + second
    alignas (32) double g[width] = {}, h[width] = {}, k[width] = {};
    alignas (32) int64_t gIsNoise[width] = {}, hIsNoise[width] = {}; // in the high lanes
    alignas (32) int64_t reads[width] = {}; // lanes that read a part
    alignas (32) float coefficientA[width] = {}, coefficientB[width] = {};
    alignas (32) int32_t twoStages[width] = {}; // the second filter takes the first's output
    alignas (32) float tone[width] = {}, velocity[width] = {}, gainLeft[width] = {}, gainRight[width] = {};
    const double* partBase = nullptr;

    // The events between which the lanes run freely, lane by lane.
    Hit* hits[width] = {};
    unsigned live = 0;             // one bit per lane still sounding
    int steps[width] = {};         // samples since the hit's start
    int burstsStarted[width] = {}; // the clap's bursts summed into `second`
    int endFreeUntil[width] = {};  // the step before which the end test cannot pass
    double threshold[width] = {}, earliestEnd[width] = {};

    // Takes up to four hats and four others that join (counts from 0 to 4 each).
    void gather (Hit* const* low, int lowCount, Hit* const* high, int highCount) noexcept;
    // Writes the running state back into the hits.
    void scatter() noexcept;
    bool anyLow() const noexcept { return (live & 0x0Fu) != 0; }
    bool anyHigh() const noexcept { return (live & 0xF0u) != 0; }
    // Adds the clap bursts that begin at each lane's next sample.
    void settle() noexcept;
    // Samples from the next one (whose bursts are settled) over which no clap burst begins and no
    // lane may end, at most `most`: 0 when a lane's end test may pass on the next sample.
    int freeRun (int most) const noexcept;
    // The lane's envelopes worked afresh from its time, as drum::anchorDue and drum::clap do at
    // every anchor.
    void anchor (int lane, double time, double& envelope, double& second) noexcept;
    // Whether the lane's end test passes on the sample it has just made from these envelopes at
    // this time.
    bool ends (int lane, double envelope, double second, double time) const noexcept;
    void end (int lane) noexcept;

private:
    void take (int lane, Hit& hit) noexcept;
    void addBursts (int lane, double time, double& second) noexcept;
    void boundEnd (int lane) noexcept;
};

// Adds the next count samples of the group's voices into left and right; returns the samples
// rendered (fewer when every voice ended).
int render (lanes::VectorPath path, Group& group, float* left, float* right, int count) noexcept;
} // namespace greel::noisy
