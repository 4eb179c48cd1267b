#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace greel
{
// One slice of a user sound: where it lies and what it sounds like.
struct Slice
{
    int32_t start = 0;
    int32_t length = 0;
    float centroid = 0.0f;
    float peak = 0.0f;
    float gain = 1.0f;
    float strength = 0.0f;
    float bands[5] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    float flatness = 0.5f;
    float periodicity = 0.0f;
    float pitch = 0.0f;
    float decay = 0.1f;
    float attack = 0.002f;
    int32_t bursts = 1;
};

// A user sound with its slices and the slice each drum track plays. Immutable once published
// to the audio thread; built on the message thread.
struct Kit
{
    std::vector<float> mono;
    std::vector<float> left;
    std::vector<float> right;
    double rate = 44100.0;
    std::vector<Slice> slices;
    std::array<int32_t, 8> assigned { -1, -1, -1, -1, -1, -1, -1, -1 };
    std::array<float, 8> assignedScore {};

    // Cuts the recording into measured slices and shares them out among the tracks.
    void analyse (std::vector<float> monoIn, double rateIn, std::vector<float> leftIn, std::vector<float> rightIn);

private:
    friend struct KitTestAccess;

    void cutAndMeasure();
    void addLoudWindows();
    void dedupe();
    void assign();

    // The steps of cutAndMeasure, in the order it runs them.
    std::vector<float> onsetFunction() const;
    void pickOnsets (const std::vector<float>& novelty);
    void refineCuts();
    void dropWeakCuts();
    void orderAndCap();
    void measureSlices();

    // Fuzzy trapezoid membership with corners a <= b <= c <= d, and a slice's score for a drum track.
    static float T (float x, float a, float b, float c, float d);
    static float score (const Slice& s, int drum);
};
} // namespace greel
