#pragma once

// Drum voices of one model family rendered four side by side: their per-sample recursions (noise,
// envelopes, phases, filter states, the tone filter) run in vector lanes, so each pays its latency
// once for four voices. Each Hit stays the record of one hit; a Group holds the running state of up
// to four of them as structure of arrays for one render call, gathered before and written back after.
#include "engine/Hit.h"
#include "engine/LaneMath.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace greel::lanes
{
// The model families with a lane form; the others render one voice at a time.
enum class Kernel
{
    kick,
    snare,
    hat,
    clap,
    pitched, // tom, conga, bongo, zap: a sine with a falling pitch
    rim,     // rimshot, 909 rim, clave, wood, side stick: sines at constant speeds and a click
    none
};
inline constexpr int kernelCount = 6;

Kernel kernelFor (const Hit& hit) noexcept;

// The instruction sets a group can be rendered with: plain x86-64 (SSE2), or AVX2 where the
// processor has it. Both give the same bits (no fused multiply-add).
enum class VectorPath
{
    baseline,
    wide
};
bool available (VectorPath path) noexcept;
VectorPath widest() noexcept;

struct alignas (32) Group
{
    // What changes from sample to sample; the kernels keep it in registers while they run.
    struct Running
    {
        Doubles time, phase1, phase2, nextBurst;
        Doubles values[4]; // the envelopes, as Hit::decays
        Doubles rotorSine[2], rotorCosine[2];
        Words noise;
        Floats stateA, stateB, smooth, velocity;
        Ints partAt; // where each lane reads its recorded part, from partBase
    };

    Kernel kernel = Kernel::none;
    Hit* hits[width] = {};
    int count = 0;
    unsigned live = 0; // one bit per lane still sounding
    int steps[width] = {};
    int burstsStarted[width] = {}; // the clap's bursts summed into values[1]
    Running running;
    Doubles dt, phaseStep;
    Doubles factors[4];
    Doubles rotorStepSine[2], rotorStepCosine[2];
    Doubles angular[6], angularOverPi[6]; // the hat's partials
    Doubles constants[4];           // the model's numbers, per lane
    Doubles threshold, earliestEnd; // the end test's level and first time
    Mask shapes;                    // lanes with the other waveform (triangle, rotor)
    bool anyShape = false, anyOther = false;
    bool nearTurns = true; // the hat's half-turn counts may reach 1e8 in this render
    Floats toneCoefficient, gainLeft, gainRight, scale, scaleB;
    // The recorded parts the lanes read (Hit::part), or null when they work them out.
    const double* partBase = nullptr;
    Ints partStep; // 1 in a lane that reads on, 0 once it has ended

    // Takes up to four sounding hits of kernel's family.
    void gather (Kernel kernel, Hit* const* hits, int count) noexcept;
    // Writes the running state back into the hits, `done` samples later.
    void scatter (int done) noexcept;
};

// Adds the next count samples of the group's voices into left and right; returns the samples
// rendered (fewer when every voice ended).
int render (VectorPath path, Group& group, float* left, float* right, int count) noexcept;

// Adds n recorded samples times a hit's velocity and gains into left and right, as the voice step
// mixes a sample: (sample x velocity) x gain.
void mixRecorded (VectorPath path, const float* from, float velocity, float gainLeft, float gainRight, float* left,
                  float* right, int n) noexcept;
} // namespace greel::lanes

#pragma GCC diagnostic pop
