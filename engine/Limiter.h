#pragma once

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
};
} // namespace greel
