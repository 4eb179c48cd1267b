#pragma once

#include "usersound/Kit.h"

#include <vector>

namespace greel
{
// Opens the analysis steps to the tests, so each rule can be checked on a small hand-made table.
struct KitTestAccess
{
    static std::vector<float> onsetFunction (const Kit& k) { return k.onsetFunction(); }
    static void pickOnsets (Kit& k, const std::vector<float>& novelty) { k.pickOnsets (novelty); }
    static void cutAndMeasure (Kit& k) { k.cutAndMeasure(); }
    static void addLoudWindows (Kit& k) { k.addLoudWindows(); }
    static void orderAndCap (Kit& k) { k.orderAndCap(); }
    static void measureSlices (Kit& k) { k.measureSlices(); }
    static void dedupe (Kit& k) { k.dedupe(); }
    static void assign (Kit& k) { k.assign(); }
    static float T (float x, float a, float b, float c, float d) { return Kit::T (x, a, b, c, d); }
    static float score (const Slice& s, int drum) { return Kit::score (s, drum); }
};

// A kit holding `samples` as its working sound, ready for the analysis steps.
inline Kit workingKit (std::vector<float> samples, double rate)
{
    Kit k;
    k.mono = std::move (samples);
    k.rate = rate;
    return k;
}

inline Slice sliceAt (int start, float strength = 0.0f)
{
    Slice s;
    s.start = start;
    s.strength = strength;
    return s;
}
} // namespace greel
