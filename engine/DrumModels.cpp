#include "engine/DrumModels.h"

#include <algorithm>
#include <initializer_list>

namespace greel::drum
{
namespace
{
void setDecay (Hit& h, int k, double tau) noexcept
{
    h.decays[k] = { 1.0, std::exp (-(1.0 / h.sampleRate) / tau), tau };
    h.decayCount = std::max (h.decayCount, k + 1);
}

void setRotor (Hit& h, int k, double step) noexcept
{
    h.rotors[k].stepSine = std::sin (step);
    h.rotors[k].stepCosine = std::cos (step);
}

// Partials read from the time; their rotors turn by one sample's worth of time.
void setPartials (Hit& h, std::initializer_list<double> frequencies) noexcept
{
    int k = 0;
    for (double f : frequencies)
    {
        h.angular[k] = twoPi * f * h.ratio;
        setRotor (h, k, h.angular[k] * (1.0 / h.sampleRate));
        ++k;
    }
}

// The time constants and oscillator speeds of the hit's model, in the order its formulas use them.
}

void hatMetalRun (Hit& h, double* out, int n) noexcept
{
    const auto& m = Hit::hats[h.voice];
    const double dt = 1.0 / h.sampleRate;
    // Kept apart from the hit, which the stores to `out` could otherwise be taken to change.
    double turns[6], turnSteps[6], limits[6], square = 0.0, time = h.time;
    std::copy (h.halfTurnSteps, h.halfTurnSteps + 6, turnSteps);
    auto load = [&] (int k)
    {
        turns[k] = h.halfTurns[k];
        limits[k] = h.nextCrossings[k] - crossingMargin;
    };
    auto sum = [&]
    {
        square = 0.0;
        for (int k = 0; k < 6; ++k)
            square += h.partialSigns[k];
    };
    for (int k = 0; k < 6; ++k)
        load (k);
    sum();
    const float coefficient = (float) m.coefficient;
    for (int j = 0; j < n; ++j)
    {
        const double t = time;
        time = t + dt;
        if (h.steps % Hit::anchorInterval == 0)
        {
            // An anchor settles every partial and the envelopes: the model's own step does it.
            std::copy (turns, turns + 6, h.halfTurns);
            h.time = t;
            out[j] = hatMetal (h, t, anchorDue (h));
            for (int k = 0; k < 6; ++k)
                load (k);
            sum();
            continue;
        }
        ++h.steps;
        bool crossed = false;
        for (int k = 0; k < 6; ++k)
        {
            turns[k] += turnSteps[k];
            if (turns[k] > limits[k])
            {
                settlePartial (h, k, t);
                load (k);
                crossed = true;
            }
        }
        if (crossed)
            sum();
        const double metal = m.metal * 0.14 * square;
        h.stateA += coefficient * ((float) metal - h.stateA);
        out[j] = (metal - h.stateA) * 0.6;
    }
    std::copy (turns, turns + 6, h.halfTurns);
    h.time = time;
}

void prepare (Hit& h) noexcept
{
    const double d = h.decay;
    h.decayCount = 0;
    h.steps = 0;
    h.burstsStarted = 0;
    h.phaseStep = twoPi * h.ratio / h.sampleRate;
    switch (modelIndex (h))
    {
        case 0:
        {
            const auto& k = Hit::kicks[h.voice];
            setDecay (h, 0, k.decayTime * d);
            setDecay (h, 1, k.pitchTime);
            setDecay (h, 2, 0.0015);
            break;
        }
        case 1:
        {
            const auto& s = Hit::snares[h.voice];
            setDecay (h, 0, d * s.noiseDecay);
            setDecay (h, 1, 0.02);
            setDecay (h, 2, s.decay1 * d);
            setDecay (h, 3, s.decay2 * d);
            setRotor (h, 0, s.frequency1 * h.phaseStep);
            setRotor (h, 1, s.frequency2 * h.phaseStep);
            break;
        }
        case 2:
        {
            const auto& m = Hit::hats[h.voice];
            setDecay (h, 0, (h.track == 2 ? m.closedTime : m.openTime) * d);
            int k = 0;
            for (double f : { 263.0, 400.0, 421.0, 474.0, 587.0, 845.0 })
            {
                h.angular[k] = twoPi * (f * m.ratio) * h.ratio;
                h.halfTurnSteps[k] = h.angular[k] * (1.0 / h.sampleRate) * (1.0 / pi);
                ++k;
            }
            break;
        }
        case 3:
        {
            const auto& m = Hit::toms[h.voice];
            setDecay (h, 0, m.decayTime * d);
            setDecay (h, 1, m.pitchTime);
            break;
        }
        case 4:
        {
            const auto& c = Hit::claps[h.voice];
            setDecay (h, 0, c.tailTime * d);
            // The burst sum is worked afresh by the clap itself at every anchor.
            h.decays[1] = { 0.0, std::exp (-(1.0 / h.sampleRate) / c.burstTime), c.burstTime };
            break;
        }
        case 5: setDecay (h, 0, 0.012 * d); setDecay (h, 1, 0.001); setPartials (h, { 1700.0, 480.0 }); break;
        case 6: setDecay (h, 0, 0.016 * d); setDecay (h, 1, 0.002); setPartials (h, { 1900.0, 700.0 }); break;
        case 7: setDecay (h, 0, 0.03 * d); setPartials (h, { 2450.0 }); break;
        case 8: setDecay (h, 0, 0.13 * d); setPartials (h, { 540.0, 800.0 }); break;
        case 9: setDecay (h, 0, 0.03 * d); setPartials (h, { 900.0, 1330.0 }); break;
        case 10: setDecay (h, 0, 0.02 * d); setDecay (h, 1, 0.004); setPartials (h, { 600.0 }); break;
        case 11: setDecay (h, 0, 0.14 * d); setDecay (h, 1, 0.06); setRotor (h, 0, 874.2 * h.phaseStep); break;
        case 12: setDecay (h, 0, 0.15 * d); setDecay (h, 1, 0.03); setDecay (h, 2, 0.003); break;
        case 13: setDecay (h, 0, 0.055 * d); break;
        case 14: setDecay (h, 0, 0.18 * d); setPartials (h, { 5200.0 }); break;
        case 15: setDecay (h, 0, 0.09 * d); setDecay (h, 1, 0.02); break;
        default: setDecay (h, 0, 0.16 * d); setDecay (h, 1, 0.035); break;
    }
}

namespace
{
// The logarithms the bounds below need, worked once at load rather than on the audio thread.
const double logOfSilence = -std::log (silentEnvelope);
const double logOfKickEnd = -std::log (0.0008), logOfRimEnd = -std::log (0.002), logOfOtherEnd = -std::log (0.001);
} // namespace

int lastPossibleStep (const Hit& h) noexcept
{
    const int model = modelIndex (h);
    const double logOfEnd = model <= 1 ? logOfKickEnd : model >= 5 && model <= 10 ? logOfRimEnd : logOfOtherEnd;
    // The end comes once the envelope is under the level, a hair later for the time's rounding.
    const double steps = h.decays[0].tau * logOfEnd * h.sampleRate * 1.001 + 2.0;
    return steps < 1.0e9 ? (int) steps : 1000000000;
}

int noiseFreeFrom (const Hit& h) noexcept
{
    // The envelope that carries the model's noise.
    int k = 0;
    switch (modelIndex (h))
    {
        case 0:
        case 12: k = 2; break;
        case 5:
        case 6:
        case 10: k = 1; break;
        case 3:
        case 7:
        case 8:
        case 9:
        case 11:
        case 15:
        case 16: return 0;
        default: return -1;
    }
    // The first anchor that finds it below silentEnvelope sets it to zero for good (with a margin
    // for the time's rounding).
    const double seconds = h.decays[k].tau * logOfSilence * 1.001;
    const auto anchors = (int) std::ceil (seconds * h.sampleRate / Hit::anchorInterval);
    return anchors * Hit::anchorInterval;
}
} // namespace greel::drum
