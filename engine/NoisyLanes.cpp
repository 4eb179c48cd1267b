#include "engine/NoisyLanes.h"
#include "engine/DrumModels.h"

#include <algorithm>
#include <cmath>

namespace greel::noisy
{
namespace
{
bool isClap (const Hit& hit) noexcept { return drum::modelIndex (hit) == 4; }

// Where a lane's second envelope comes from: the click's decays[] index, or -1 (none, or the
// clap's bursts, which settle() keeps).
int clickOf (const Hit& hit) noexcept
{
    switch (drum::modelIndex (hit))
    {
        case 5:
        case 6:
        case 10: return 1;
        case 12: return 2;
        default: return -1;
    }
}

// An envelope worked afresh from the time, as drum::anchorDue does.
double anchored (double time, double tau) noexcept
{
    const double v = std::exp (-time / tau);
    return v < drum::silentEnvelope ? 0.0 : v;
}

// The envelope the end test reads: the heard one for the clap, decays[0] for the others.
double endEnvelope (bool clap, double envelope, double second) noexcept { return clap ? 0.6 * envelope + second : envelope; }
} // namespace

Place placeOf (const Hit& hit) noexcept
{
    if (hit.sampled || hit.table >= 0)
        return Place::none;
    switch (drum::modelIndex (hit))
    {
        case 2: return hit.part != nullptr ? Place::low : Place::none;
        case 4: return Place::high;
        case 1:
        case 5:
        case 6:
        case 10:
        case 12: return hit.part != nullptr ? Place::high : Place::none;
        default: return Place::none;
    }
}

void Group::gather (Hit* const* low, int lowCount, Hit* const* high, int highCount) noexcept
{
    *this = Group();
    for (int l = 0; l < lowCount; ++l)
        take (l, *low[l]);
    for (int l = 0; l < highCount; ++l)
        take (half + l, *high[l]);
}

// The lane takes the hit: its running state, and what its model makes of it. Lanes left empty stay
// silent: no velocity, no part, all zeros.
void Group::take (int l, Hit& hit) noexcept
{
    hits[l] = &hit;
    live |= 1u << l;
    steps[l] = hit.steps;
    time[l] = hit.time;
    dt[l] = 1.0 / hit.sampleRate;
    envelope[l] = hit.decays[0].value;
    factor[l] = hit.decays[0].factor;
    // Minus zero adds nothing to the envelope heard, and stays minus zero times one.
    second[l] = -0.0;
    secondFactor[l] = 1.0;
    noise[l] = hit.noise;
    smooth[l] = hit.smoothLeft;
    tone[l] = hit.toneCoefficient;
    velocity[l] = hit.velocity;
    gainLeft[l] = hit.gainLeft;
    gainRight[l] = hit.gainRight;
    share[l] = 1.0;
    k[l] = 1.0;
    if (hit.part != nullptr)
    {
        if (partBase == nullptr)
            partBase = hit.part;
        // Every part lives in one store: the distances fit.
        reads[l] = -1;
        partAt[l] = (int32_t) (hit.part - partBase) + hit.steps;
    }
    const int click = clickOf (hit);
    if (click >= 0)
    {
        second[l] = hit.decays[click].value;
        secondFactor[l] = hit.decays[click].factor;
    }
    switch (drum::modelIndex (hit))
    {
        case 1:
        {
            // noise level x envelope x noise + body
            const auto& s = Hit::snares[hit.voice];
            filtered[l] = hit.stateA;
            coefficientB[l] = (float) s.noiseCoefficient;
            g[l] = s.noiseLevel;
            hIsNoise[l] = -1;
            threshold[l] = 0.0008;
            earliestEnd[l] = -1.0;
            break;
        }
        case 2:
        {
            // (noise level x noise x 1.4 + metal) x envelope x 0.9
            const auto& m = Hit::hats[hit.voice];
            filtered[l] = hit.stateB;
            coefficientB[l] = (float) m.coefficient;
            g[l] = m.noise;
            h[l] = 1.4;
            k[l] = 0.9;
            threshold[l] = 0.001;
            earliestEnd[l] = -1.0;
            break;
        }
        case 4:
        {
            // envelope x noise x 2.4, the envelope 0.6 of the tail and the bursts
            const auto& c = Hit::claps[hit.voice];
            first[l] = hit.stateA;
            filtered[l] = hit.stateB;
            coefficientA[l] = (float) c.coefficientA;
            coefficientB[l] = (float) c.coefficientB;
            twoStages[l] = -1;
            second[l] = hit.decays[1].value;
            secondFactor[l] = hit.decays[1].factor;
            burstsStarted[l] = hit.burstsStarted;
            share[l] = 0.6;
            gIsNoise[l] = -1;
            h[l] = 2.4;
            threshold[l] = 0.002;
            earliestEnd[l] = 0.04;
            break;
        }
        case 12:
            // tone + click x noise x 0.15; no filter, so the noise passes a zero state unchanged
            share[l] = 0.0;
            gIsNoise[l] = -1;
            h[l] = 0.15;
            threshold[l] = 0.001;
            earliestEnd[l] = 0.03;
            break;
        default:
            // tone + noise x click x 0.3 (rimshot) or 0.5 (909 rim, side stick)
            share[l] = 0.0;
            gIsNoise[l] = -1;
            h[l] = hit.voice == 0 ? 0.3 : 0.5;
            threshold[l] = 0.002;
            earliestEnd[l] = -1.0;
            break;
    }
    boundEnd (l);
}

void Group::scatter() noexcept
{
    for (int l = 0; l < width; ++l)
    {
        if (hits[l] == nullptr)
            continue;
        Hit& hit = *hits[l];
        hit.steps = steps[l];
        hit.time = time[l];
        hit.decays[0].value = envelope[l];
        hit.noise = noise[l];
        hit.smoothLeft = smooth[l];
        const int click = clickOf (hit);
        if (click >= 0)
            hit.decays[click].value = second[l];
        switch (drum::modelIndex (hit))
        {
            case 1: hit.stateA = filtered[l]; break;
            case 2: hit.stateB = filtered[l]; break;
            case 4:
                hit.stateA = first[l];
                hit.stateB = filtered[l];
                hit.decays[1].value = second[l];
                hit.burstsStarted = burstsStarted[l];
                break;
            default: break;
        }
    }
}

void Group::anchor (int l, double t, double& envelopeNow, double& secondNow) noexcept
{
    const Hit& hit = *hits[l];
    envelopeNow = anchored (t, hit.decays[0].tau);
    const int click = clickOf (hit);
    // A click that an anchor found silent stays so: later times only make it smaller.
    if (click >= 0 && secondNow != 0.0)
        secondNow = anchored (t, hit.decays[click].tau);
    else if (isClap (hit))
    {
        secondNow = 0.0;
        burstsStarted[l] = 0;
        addBursts (l, t, secondNow);
        if (secondNow < drum::silentEnvelope)
            secondNow = 0.0;
    }
}

// As drum::clap: a burst is added as it begins.
void Group::addBursts (int l, double t, double& secondNow) noexcept
{
    const auto& c = Hit::claps[hits[l]->voice];
    for (int& b = burstsStarted[l]; b < c.bursts && b * c.spacing <= t; ++b)
        secondNow += 0.9 * std::exp (-(t - b * c.spacing) / c.burstTime);
}

// The end test cannot pass while the envelope it reads stays above the test's level: from its value
// now it falls by a constant factor per sample, so the samples until it could reach the level
// follow from a logarithm. The level's margin covers the running products' rounding, which the
// anchors keep within 1e-12 of the formula whatever the distance, and one sample less the
// logarithm's. The clap's envelope heard is at least 0.6 of its tail.
void Group::boundEnd (int l) noexcept
{
    const double level = threshold[l] * drum::endMargin * (1.0 + 1.0e-9);
    const double from = isClap (*hits[l]) ? 0.6 * envelope[l] : envelope[l];
    // The envelope falls by e every tau x rate samples (its factor is e^(-1 / (tau x rate)) rounded).
    const double samples = from > level ? std::log (from / level) * hits[l]->decays[0].tau * hits[l]->sampleRate - 1.0 : 0.0;
    endFreeUntil[l] = steps[l] + (int) std::clamp (samples, 0.0, 1.0e6);
}

void Group::settle() noexcept
{
    for (int l = half; l < width; ++l)
        if ((live >> l & 1) != 0 && isClap (*hits[l]))
            addBursts (l, time[l], second[l]);
}

int Group::freeRun (int most) const noexcept
{
    int run = most;
    for (int l = 0; l < width; ++l)
    {
        if ((live >> l & 1) == 0)
            continue;
        if (endFreeUntil[l] <= steps[l])
            return 0;
        run = std::min (run, endFreeUntil[l] - steps[l]);
        if (l < half || ! isClap (*hits[l]))
            continue;
        const auto& c = Hit::claps[hits[l]->voice];
        if (burstsStarted[l] < c.bursts)
        {
            // The time runs a hair off j x dt by its rounding: a sample short of the burst is safe.
            const double until = (burstsStarted[l] * c.spacing - time[l]) / dt[l] - 1.0;
            run = std::min (run, std::max ((int) std::min (until, (double) most), 1));
        }
    }
    return run;
}

bool Group::ends (int l, double envelopeNow, double secondNow, double t) const noexcept
{
    const Hit& hit = *hits[l];
    const bool clap = isClap (hit);
    if (! (endEnvelope (clap, envelopeNow, secondNow) < threshold[l] * drum::endMargin) || ! (t > earliestEnd[l]))
        return false;
    // The formula decides, as in the one-voice models.
    const double formula = clap ? drum::clapEnvelope (hit, t) : std::exp (-t / hit.decays[0].tau);
    return formula < threshold[l];
}

void Group::end (int l) noexcept
{
    hits[l]->active = false;
    live &= ~(1u << l);
    velocity[l] = 0.0f;
    reads[l] = 0;
}
} // namespace greel::noisy
