#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// One session the script (ardour-session.lua) plays in Ardour 7 headless: the machine on a MIDI
// track following a 120 bpm transport from the timeline's start, in one of the script's scenes.
struct Scene
{
    const char* name; // the script's scene: steady, tempo, automation, loop, downbeat
    const char* format;
    double rate;
    double seconds;
    bool reopen;
    // The LV2 takes the preset of the bundle's list labelled so ("Greel test", the test's own, is
    // there beside the bundle's).
    const char* lv2Preset = "Greel test";
};

using Stereo = std::vector<std::vector<float>>; // left, right

// What one scene left.
struct ArdourRun
{
    juce::String output;
    int latency = -1;
    std::vector<double> beats; // the host's grid: where its tempo map puts each beat
    Stereo first, reopened;
    int deaths = 0;            // steps Ardour died in and that were run afresh
    juce::String deathNotes;   // each such step and its shell's exit status (128 + a signal, 124 a hang)
    int64_t loopStart = 0, loopLength = 0;
    Stereo loopTake;           // the whole recording of the loop's passes, from the loop's start
};

// Runs the session script for one scene in a fresh private home.
ArdourRun runArdour (const Scene& scene);

// Says on the test's output how many steps Ardour died in, and how, when it did.
void reportDeaths (const ArdourRun& run);
