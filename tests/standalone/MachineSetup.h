#pragma once

// Setting up a machine for a test: parameters in their own ranges, an empty pattern, its state.
#include "processor/PluginProcessor.h"

namespace greel::test
{
inline void set (GreelAudioProcessor& machine, const char* id, float plain)
{
    auto* parameter = machine.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

inline juce::MemoryBlock stateOf (GreelAudioProcessor& machine)
{
    juce::MemoryBlock state;
    machine.getStateInformation (state);
    return state;
}

inline void clearPattern (GreelAudioProcessor& machine)
{
    for (int t = 0; t < 8; ++t)
        for (int s = 0; s < 16; ++s)
        {
            machine.pattern.setCell (t, s, 0);
            machine.pattern.setEffect (t, s, 0);
        }
}
} // namespace greel::test
