#pragma once

#include "engine/TrackSettings.h"
#include "usersound/Kit.h"

#include <cstdint>

namespace greel
{
// One sounding drum hit: a synthesised model or a kit slice, one sample at a time.
struct Hit
{
    struct KickModel { double frequency, pitchDepth, pitchTime, decayTime, click, drive; bool triangle; };
    struct SnareModel { double frequency1, frequency2, decay1, decay2, noiseDecay, noiseLevel, noiseCoefficient, pitchDepth; };
    struct HatModel { double ratio, metal, noise, closedTime, openTime, coefficient; };
    struct TomModel { double frequency, pitchDepth, pitchTime, decayTime; bool triangle; };
    struct ClapModel { int32_t bursts; double spacing, burstTime, tailTime, coefficientA, coefficientB; };

    static const KickModel kicks[6];
    static const SnareModel snares[6];
    static const HatModel hats[6];
    static const TomModel toms[6];
    static const ClapModel claps[6];

    bool active = false;
    float velocity = 0.0f;
    float gainLeft = 0.0f, gainRight = 0.0f;
    int track = 0;
    int voice = 0;
    double sampleRate = 44100.0;
    double ratio = 1.0;
    double decay = 1.0;
    double time = 0.0;
    double phase1 = 0.0, phase2 = 0.0;
    double position = 0.0;
    double increment = 1.0;
    double sliceSeconds = 0.0;
    float smoothLeft = 0.0f, smoothRight = 0.0f;
    float toneCoefficient = 1.0f;
    float cutoff = 16000.0f;
    float stateA = 0.0f, stateB = 0.0f;
    bool sampled = false;
    bool stereo = false;
    bool toneOpen = false;
    double sampleDecay = 0.0;
    uint32_t noise = 0;
    const Slice* slice = nullptr;
    const Kit* kit = nullptr;
    int table = -1; // the recording this hit plays from (HitTables), or -1 while it renders
    // A recording of the noise-free part of the model (the snare's body, the hat's metal, the tone
    // under a rim's or a conga's click), one value per sample from the start, or null while the hit
    // works it out itself.
    const double* part = nullptr;

    // Running forms of the models' formulas. Each envelope e^(-t / tau) is advanced by one constant
    // factor per sample and recomputed from `time` every anchorInterval samples, so rounding never
    // builds up; decays[0] is the envelope the model's end test reads (the clap adds its bursts).
    struct Decay
    {
        double value = 1.0, factor = 1.0, tau = 1.0;
    };
    static constexpr int anchorInterval = 128;
    Decay decays[4];
    int decayCount = 0;
    int steps = 0;            // samples produced since the start
    int burstsStarted = 0;    // clap bursts already summed into decays[1]
    double angular[6] = {};   // 2 pi x frequency x ratio of the oscillators read from the time
    double phaseStep = 0.0;   // phase advance per sample and Hz: 2 pi x ratio / sampleRate
    // Sines at a constant speed, turned by a fixed rotation each sample: the value now, and the
    // sine and cosine of one sample's turn.
    struct Rotor
    {
        double sine = 0.0, cosine = 1.0, stepSine = 0.0, stepCosine = 1.0;
    };
    Rotor rotors[2];
    // The hat's square partials: running half-turn counts, their steps per sample, the next whole
    // count (a zero crossing) and the sign each partial has now.
    double halfTurns[6] = {}, halfTurnSteps[6] = {}, nextCrossings[6] = {}, partialSigns[6] = {};

    void start (int track, float velocity, const TrackSettings& settings, double sampleRate,
                const Kit* kit, int slice, unsigned seed) noexcept;
    float nextDrum() noexcept;
    void nextSample (float& left, float& right) noexcept;
};
} // namespace greel
