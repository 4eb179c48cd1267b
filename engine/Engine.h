#pragma once

#include "engine/Hit.h"
#include "engine/HitTables.h"
#include "engine/Lanes.h"
#include "engine/NoisyLanes.h"
#include "engine/TrackSettings.h"
#include "usersound/Kit.h"

namespace greel
{
// The machine's mixer: four voices per track, per-track sources, settings and meters.
struct Engine
{
    struct TrackSource
    {
        const Kit* kit = nullptr; // not owned
        int slice = -1;
    };

    static constexpr float intrinsicPan[8] = { 0.0f, 0.0f, 0.25f, -0.25f, -0.35f, 0.15f, 0.3f, -0.15f };

    double sampleRate = 44100.0;
    TrackSource sources[8];
    TrackSettings settings[8];
    Hit voices[32];
    int stealCounters[8] = {};
    float meters[8] = {};
    // Which instructions render the voices in lanes: the widest this processor has, unless set.
    lanes::VectorPath vectorPath = lanes::widest();
    lanes::Group group;       // the running state of the voices being rendered side by side
    noisy::Group noisyGroup; // the same for voices that hear noise, of any family
    HitTables tables;   // empty until prepared: then recorded hits play back

    // Not on the audio thread: takes the rate and sizes the recordings for it.
    void prepare (double sampleRate);

    // One output sample of one active voice, added into left and right.
    static void stepVoice (Hit& hit, float& left, float& right) noexcept;
    // Adds the next count samples of one drum hit, rendered on its own.
    static void renderAlone (lanes::VectorPath path, Hit& hit, float* left, float* right, int count) noexcept;
    // Adds the next count samples of every sounding voice; never clears the buffers.
    void render (float* left, float* right, int count) noexcept;
    bool anySounding() const noexcept;
    // What a render does when no voice sounds: the meters fall and a recording under way goes on.
    void renderSilence (int count) noexcept;
};
} // namespace greel
