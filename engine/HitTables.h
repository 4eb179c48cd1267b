#pragma once

#include "engine/Hit.h"
#include "engine/Lanes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace greel
{
// Hits recorded once and played back. Past its first moments a kick, a tom, a rim or a pitched perc
// hears no noise, so every hit with the same model, tune, decay, tone and rate goes on with exactly
// the same samples. A silent copy of the first such hit records them, a few blocks' worth per block
// on the audio thread, into storage sized before playback; a later hit switches to the recording
// once its own output equals the recording's bit for bit. The snare and the hats hear noise to
// their end, but their tuned parts (the snare's body, the hat's metal) do not, nor do the tones
// under the clicks of the rimshot, 909 rim, side stick and conga: those parts are recorded the
// same way and read by the hits' own renderers (Hit::part), until a whole recording can take over.
// A whole recording still under way can be played from at once, carried on ahead of its hits; a
// part is recorded only as far as its hits read, as they read it.
class HitTables
{
public:
    static constexpr int slotCount = 8;
    static constexpr int partSlotCount = 6;
    // The longest hit recorded: four seconds, at most 96 kHz's worth of samples.
    static constexpr double longestSeconds = 4.0;
    static constexpr int longestSamples = 4 * 96000;

    // Not on the audio thread: sizes the recordings for the rate and forgets every one.
    void prepare (double sampleRate);
    // Hits that can go on from a recording switch to it; a hit just started whose recording is
    // missing has one begun (a whole one unless another is under way). Every recording a hit reads
    // is then carried on past that hit's next `samples` samples.
    void claim (lanes::VectorPath path, Hit* voices, int count, int samples) noexcept;
    // Adds the next count samples of a hit playing from its recording (fewer where it ends).
    void play (lanes::VectorPath path, Hit& hit, float* left, float* right, int count) noexcept;
    // Carries the whole recording under way on by up to `samples` samples.
    void record (lanes::VectorPath path, int samples) noexcept;
    bool recordingUnderWay() const noexcept { return recording >= 0; }

private:
    struct Slot
    {
        Hit first; // the recorded hit at its start: what a hit must match to play from it
        std::vector<float> samples;
        int length = 0;    // samples recorded so far
        int noiseFree = 0; // the first sample from which no noise is heard
        bool used = false, finished = false;
        uint32_t lastUse = 0;
    };

    struct PartSlot
    {
        Hit ghost; // the hit being recorded, at its next sample: its settings name the part
        int length = 0, target = 0; // samples recorded, and to record at most
        bool used = false;
        uint32_t lastUse = 0;
        int64_t lastRead = 0; // on the clock of `heard`
    };

    int find (const Hit& hit) const noexcept;
    void begin (const Hit& hit, int noiseFree, const Hit* voices, int count) noexcept;
    void claimPart (Hit& hit, const Hit* voices, int count) noexcept;
    void recordPart (int s, int upTo) noexcept;
    void keepAhead (lanes::VectorPath path, const Hit* voices, int count, int samples) noexcept;
    double* partValues (int s) noexcept { return parts.data() + (size_t) s * (size_t) capacity; }

    Slot slots[slotCount];
    int capacity = 0;
    Hit ghost; // the copy being recorded, heard by no one
    int recording = -1;
    PartSlot partSlots[partSlotCount];
    std::vector<double> parts; // partSlotCount recordings of `capacity` values
    uint32_t clock = 0;
    int64_t heard = 0; // samples of music the claims have seen
    static constexpr int scratchSize = 512;
    float scratch[scratchSize] = {};
};
} // namespace greel
