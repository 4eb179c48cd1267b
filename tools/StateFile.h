#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace greel::cli
{
// Reads a saved state block (relative to the working folder) as the machine would take it: the
// framework's XML-in-binary wrapper around an element named "STATE". Returns the reason it is
// refused, or an empty string with `block` and `xml` filled.
std::string readStateBlock (const std::string& path, juce::MemoryBlock& block, std::unique_ptr<juce::XmlElement>& xml);
} // namespace greel::cli
