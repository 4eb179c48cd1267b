#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// What one run of the session script (ardour-session.lua) in Ardour 7 headless leaves.
struct Run
{
    juce::String output;
    std::vector<std::vector<float>> first, reopened; // left, right
    int latency = -1;
};

constexpr double seconds = 4.0; // two bars at 120 bpm, exported from half a beat in

// Runs the session script for one format and rate in a fresh private home: the machine on a MIDI
// track following a 120 bpm transport, with a MIDI region of the Rim's note on the off-beats,
// exported, saved, reopened and exported again. The LV2 takes the preset of the bundle's list
// labelled lv2Preset ("Greel test", the test's own, is there beside the bundle's).
Run runArdour (const juce::String& format, double rate, const juce::String& lv2Preset = "Greel test");
