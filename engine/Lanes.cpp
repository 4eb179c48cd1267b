/*
 * Maps each hit to the lane kernel that renders it, tells which vector path the processor can run,
 * and moves up to four hits into and out of a Group of lane vectors. gather copies each hit's
 * running state into one lane and sets that kernel's constants, end thresholds and shape flags.
 * render then advances the group's running state, and scatter writes it back to each hit, adding
 * the samples rendered to its step count. gather must come before rendering and scatter after it,
 * over the same hits.
 */
#include "engine/Lanes.h"
#include "engine/DrumModels.h"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace greel::lanes
{
Kernel kernelFor (const Hit& hit) noexcept
{
    // Sampled hits get no kernel, and so does any model index not listed below.
    if (hit.sampled)
        return Kernel::none;
    switch (drum::modelIndex (hit))
    {
        case 0: return Kernel::kick;
        case 1: return Kernel::snare;
        case 2: return Kernel::hat;
        case 4: return Kernel::clap;
        case 5:
        case 6:
        case 7:
        case 9:
        case 10: return Kernel::rim;
        case 3:
        case 12:
        case 15:
        case 16: return Kernel::pitched;
        default: return Kernel::none;
    }
}

bool available (VectorPath path) noexcept
{
    if (path == VectorPath::baseline)
        return true;
    // __builtin_cpu_init must run before __builtin_cpu_supports can read the processor's features;
    // the baseline path needs no check.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}

VectorPath widest() noexcept
{
    return available (VectorPath::wide) ? VectorPath::wide : VectorPath::baseline;
}

namespace
{
// The pitched family's numbers: frequency, pitch depth, output level, click level, first end time.
struct Pitched
{
    double frequency, depth, level, click, earliestEnd;
    bool triangle;
};

// The rim family's mix: (a x first sine + b x second sine) x envelope x c + noise x click x d.
struct Rim
{
    double a, b, c, d;
};

Rim rimModel (const Hit& h) noexcept
{
    switch (drum::modelIndex (h))
    {
        case 5: return { 0.5, 0.5, 1.0, 0.3 };
        case 6: return { 0.4, 0.6, 1.0, 0.5 };
        // Model 7 has b and d at zero, so only the first sine sounds, at 0.9 of the envelope, and
        // no noise is added.
        case 7: return { 1.0, 0.0, 0.9, 0.0 };
        case 9: return { 0.6, 0.4, 0.9, 0.0 };
        default: return { 1.0, 0.0, 0.6, 0.5 };
    }
}

Pitched pitchedModel (const Hit& h) noexcept
{
    switch (drum::modelIndex (h))
    {
        case 3:
        {
            const auto& m = Hit::toms[h.voice];
            // The tom's earliest end of -1 lets the ending test run from the first sample, since
            // any time above -1 passes it; the other pitched models wait until 0.03 seconds.
            return { m.frequency, m.pitchDepth, 0.9, 0.0, -1.0, m.triangle };
        }
        case 12: return { 310.0, 0.35, 0.9, 0.15, 0.03, false };
        case 15: return { 470.0, 0.25, 0.9, 0.0, 0.03, false };
        default: return { 220.0, 9.0, 0.8, 0.0, 0.03, false };
    }
}
} // namespace

// The group is reset first, so lanes from countIn up to width keep a clear live bit and zero
// velocity and gains. countIn must be at least 1, because hitsIn[0] is read, and at most width.
void Group::gather (Kernel kernelIn, Hit* const* hitsIn, int countIn) noexcept
{
    *this = Group();
    kernel = kernelIn;
    count = countIn;
    auto& r = running;
    // Unused lanes also get a nonzero xorshift state, since a state of zero would stay zero.
    r.noise = Words {} + 1u;
    earliestEnd = splat (-1.0);
    // A group's hits all read a recorded part or none does.
    partBase = hitsIn[0]->part;
    for (int l = 0; l < count; ++l)
    {
        Hit& h = *hitsIn[l];
        if (partBase != nullptr)
        {
            // Each lane indexes from the first hit's part: its own offset plus the steps already
            // played, so nextPart reads the sample due now and then moves by partStep.
            r.partAt[l] = (int32_t) (h.part - partBase) + h.steps;
            partStep[l] = 1;
        }
        hits[l] = &h;
        live |= 1u << l;
        steps[l] = h.steps;
        r.time[l] = h.time;
        dt[l] = 1.0 / h.sampleRate;
        r.phase1[l] = h.phase1;
        r.phase2[l] = h.phase2;
        phaseStep[l] = h.phaseStep;
        // The clap keeps its burst sum in decays[1], outside decayCount: the anchors leave it be.
        const int decays = kernel == Kernel::clap ? 2 : h.decayCount;
        for (int k = 0; k < decays; ++k)
        {
            r.values[k][l] = h.decays[k].value;
            factors[k][l] = h.decays[k].factor;
        }
        for (int k = 0; k < 2; ++k)
        {
            r.rotorSine[k][l] = h.rotors[k].sine;
            r.rotorCosine[k][l] = h.rotors[k].cosine;
            rotorStepSine[k][l] = h.rotors[k].stepSine;
            rotorStepCosine[k][l] = h.rotors[k].stepCosine;
        }
        for (int k = 0; k < 6; ++k)
        {
            angular[k][l] = h.angular[k];
            // Dividing by pi here lets the parity test count half-turns as angularOverPi times
            // time, with no division per sample.
            angularOverPi[k][l] = h.angular[k] * (1.0 / drum::pi);
        }
        r.noise[l] = h.noise;
        r.stateA[l] = h.stateA;
        r.stateB[l] = h.stateB;
        r.smooth[l] = h.smoothLeft;
        toneCoefficient[l] = h.toneCoefficient;
        r.velocity[l] = h.velocity;
        gainLeft[l] = h.gainLeft;
        gainRight[l] = h.gainRight;

        bool shape = false;
        const auto numbers = [&] (double a, double b, double c, double d)
        {
            constants[0][l] = a;
            constants[1][l] = b;
            constants[2][l] = c;
            constants[3][l] = d;
        };
        switch (kernel)
        {
            case Kernel::kick:
            {
                const auto& k = Hit::kicks[h.voice];
                numbers (k.frequency, k.pitchDepth, k.click, k.drive);
                scale[l] = drum::kickDrives.scales[h.voice];
                threshold[l] = 0.0008;
                shape = k.triangle;
                break;
            }
            case Kernel::snare:
            {
                const auto& s = Hit::snares[h.voice];
                numbers (s.frequency1, s.frequency2, s.pitchDepth, s.noiseLevel);
                // The coefficient narrows to float because it drives the float state vector
                // stateA.
                scale[l] = (float) s.noiseCoefficient;
                threshold[l] = 0.0008;
                // A snare with no pitch depth is marked as a shape lane, which the snare kernel
                // turns with rotors instead of the fast sine.
                shape = s.pitchDepth == 0.0; // turned by rotors
                break;
            }
            case Kernel::clap:
            {
                const auto& c = Hit::claps[h.voice];
                burstsStarted[l] = h.burstsStarted;
                // 1.0e300 means no burst is left, so nextBurst <= time never holds. For example,
                // spacing 0.01 with two bursts started puts the next burst at 0.02.
                r.nextBurst[l] = h.burstsStarted < c.bursts ? h.burstsStarted * c.spacing : 1.0e300;
                scale[l] = (float) c.coefficientA;
                scaleB[l] = (float) c.coefficientB;
                threshold[l] = 0.002;
                earliestEnd[l] = 0.04;
                break;
            }
            case Kernel::rim:
            {
                const auto m = rimModel (h);
                numbers (m.a, m.b, m.c, m.d);
                threshold[l] = 0.002;
                break;
            }
            case Kernel::hat:
            {
                const auto& m = Hit::hats[h.voice];
                constants[0][l] = m.metal * 0.14;
                constants[1][l] = m.noise;
                scale[l] = (float) m.coefficient;
                threshold[l] = 0.001;
                break;
            }
            default:
            {
                const auto p = pitchedModel (h);
                numbers (p.frequency, p.depth, p.level, p.click);
                earliestEnd[l] = p.earliestEnd;
                threshold[l] = 0.001;
                shape = p.triangle;
                break;
            }
        }
        // -1 sets every bit of the mask lane. anyShape and anyOther let the kernels skip the
        // triangle or the fast sine when no lane needs it.
        shapes[l] = shape ? -1 : 0;
        anyShape = anyShape || shape;
        anyOther = anyOther || ! shape;
    }
}

void Group::scatter (int done) noexcept
{
    const auto& r = running;
    for (int l = 0; l < count; ++l)
    {
        Hit& h = *hits[l];
        // The step count advances by the samples rendered, so anchors fall at the same samples in
        // the next render.
        h.steps = steps[l] + done;
        h.time = r.time[l];
        h.phase1 = r.phase1[l];
        h.phase2 = r.phase2[l];
        // The bound matches gather's, so the clap's burst sum in decays[1] goes back as well.
        for (int k = 0; k < (kernel == Kernel::clap ? 2 : h.decayCount); ++k)
            h.decays[k].value = r.values[k][l];
        h.burstsStarted = burstsStarted[l];
        for (int k = 0; k < 2; ++k)
        {
            h.rotors[k].sine = r.rotorSine[k][l];
            h.rotors[k].cosine = r.rotorCosine[k][l];
        }
        h.noise = r.noise[l];
        h.stateA = r.stateA[l];
        h.stateB = r.stateB[l];
        h.smoothLeft = r.smooth[l];
        // Hats ended during the render skip this, since they no longer sound.
        if (kernel == Kernel::hat && h.active)
        {
            // The one-voice hat keeps running half-turn counts: set them as its next sample expects.
            for (int k = 0; k < 6; ++k)
            {
                drum::settlePartial (h, k, h.time);
                h.halfTurns[k] -= h.halfTurnSteps[k];
            }
        }
    }
}

} // namespace greel::lanes
