#pragma once

#include "usersound/Kit.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

namespace greel
{
// The first seconds of an audio file: a mono mix of all channels and, for files with two or
// more channels, the first two channels as they are. No rate conversion.
struct FileSound
{
    std::vector<float> mono;
    std::vector<float> left;
    std::vector<float> right;
    double rate = 0.0;
};

// Reads at most capSeconds of the file. Nothing when no registered format reads it, when it is
// shorter than 64 samples, or when its header is not believable (no channels, an absurd channel
// count or rate); also nothing when memory runs out, so a dropped file can never take the host down.
std::optional<FileSound> readSoundFile (const juce::File& file, double capSeconds);

// What the sample browser auditions: the file's first five seconds as a kit with one slice over
// all of it and no track assignment; null when the file cannot be read.
std::shared_ptr<const Kit> readPreviewKit (const juce::File& file);
} // namespace greel
