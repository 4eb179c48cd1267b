#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace greel::cli
{
// The text of the beat a person named after --beat: a beat of the library by its name or its
// file name, in any case, with or without ".beat"; or, for a name ending in ".beat" that is a
// file here, that file (a beat of one's own, in the library's format). Returns the reason it is
// refused, naming the word and the nearest beat, or an empty string with `text` filled.
std::string namedBeat (const std::string& word, juce::String& text);
} // namespace greel::cli
