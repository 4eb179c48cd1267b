#pragma once

#include "processor/BeatFile.h"

#include <gtest/gtest.h>

#include <vector>

// The library's beats as written in beats/ of the source tree (GREEL_SOURCE_DIR), each read into
// the state it makes: what every route that carries a beat must hand the machine.
struct SourceBeat
{
    juce::String file; // without ".beat"
    greel::Beat beat;
};

inline std::vector<SourceBeat> sourceBeats()
{
    std::vector<SourceBeat> beats;
    auto files = juce::File (GREEL_SOURCE_DIR).getChildFile ("beats").findChildFiles (juce::File::findFiles, false, "*.beat");
    files.sort();
    for (const auto& file : files)
    {
        SourceBeat source { file.getFileNameWithoutExtension(), {} };
        EXPECT_EQ (greel::readBeat (file.loadFileAsString(), source.beat), "") << file.getFullPathName();
        beats.push_back (source);
    }
    return beats;
}

// The URIs in beats/shipped-presets.txt, in its order.
inline juce::StringArray shippedPresetUris()
{
    juce::StringArray uris;
    for (const auto& line : juce::StringArray::fromLines (
             juce::File (GREEL_SOURCE_DIR).getChildFile ("beats/shipped-presets.txt").loadFileAsString()))
        if (line.trim().isNotEmpty() && ! line.trim().startsWithChar ('#'))
            uris.add (line.trim());
    return uris;
}
