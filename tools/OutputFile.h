#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace greel::cli
{
// Writes `path` (relative to the working folder) through a temporary file beside it, renamed
// over the target only once `write` has succeeded: a command that fails leaves whatever was
// there before and no partial file. Returns the problem, or an empty string.
std::string writeFileSafely (const std::string& path, const std::function<bool (const juce::File& temporary)>& write);

// The same for writers that only need a stream; the stream is flushed and checked.
std::string writeStreamSafely (const std::string& path, const std::function<bool (juce::OutputStream&)>& write);
} // namespace greel::cli
