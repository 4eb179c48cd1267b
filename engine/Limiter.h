#pragma once

#include "engine/Lanes.h"

#include <cstdint>
#include <vector>

namespace greel
{
// Look-ahead peak limiter: the output is the input delayed by delayLength, never above full scale.
struct Limiter
{
    double sampleRate = 44100.0;
    int delayLength = 66;
    int writeIndex = 0;
    float gain = 1.0f;
    float attack = 0.1f;
    float release = 0.001f;
    std::vector<float> delayLeft, delayRight;
    std::vector<float> peaks;
    // The window's running maximum, taken in blocks of delayLength aligned with the ring: the
    // maximum of the current block so far, and the maxima of the previous block's tails (each
    // from a ring position to its end, with a zero past the end), worked once per block. Only
    // maxima above the ceiling move the gain, so after a block that stayed below it the tails are
    // only kept at or below the ceiling.
    float blockMaximum = 0.0f;
    std::vector<float> tailMaxima;
    // The target, then the gain, at each sample of a stretch where the gain moves.
    std::vector<float> stretchGains;
    // Which instructions the loops over samples use: the widest this processor has, unless set.
    lanes::VectorPath vectorPath = lanes::widest();

    // Sizes the buffers for a 1.5 ms look-ahead (at least 8 samples); allocates, so never on the audio thread.
    void prepare (double newSampleRate);
    // Until prepared the ring is empty and the caller skips limiting.
    bool isPrepared() const noexcept { return ! peaks.empty(); }
    // Limits to 0.92 with a hard clip at full scale, in place.
    void process (float* left, float* right, int count) noexcept;
    // The same for a stretch of input known to be all zeros (positive ones). Once the look-ahead
    // holds only zeros and the gain no longer moves, the output is zeros too and nothing but the
    // ring position changes, so it is left as the caller cleared it.
    void processSilence (float* left, float* right, int count) noexcept;
    bool isResting() const noexcept { return resting; }

private:
    // Zeros that have come in since the last other input, counted up to delayLength.
    int zerosIn = 0;
    // Only zeros in the look-ahead and a gain the release step leaves as it is.
    bool resting = false;

    void limit (float* left, float* right, int count) noexcept;
    void startBlock() noexcept;
    // count samples from writeIndex, not past the ring's end.
    void processStretch (float* left, float* right, int count) noexcept;
};
} // namespace greel
