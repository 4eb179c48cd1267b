#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace family
{
// Opens a settings file of the maker's: in the folder the options name, under the user's
// settings folder ($XDG_CONFIG_HOME, else ~/.config, on Linux; %APPDATA% on Windows; Application
// Support on macOS).
std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options);
} // namespace family
