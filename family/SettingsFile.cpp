#include "family/SettingsFile.h"

namespace family
{
namespace
{
// The folder that holds the user's settings of every program.
juce::File userSettingsFolder()
{
   #if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory); // %APPDATA%
   #else
    // Where the desktop's conventions put them, not the home folder the framework would use.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    return juce::File::isAbsolutePath (configHome)
               ? juce::File (configHome)
               : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
   #endif
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options)
{
   #if JUCE_MAC
    return std::make_unique<juce::PropertiesFile> (options);
   #else
    const auto file = userSettingsFolder().getChildFile (options.folderName)
                          .getChildFile (options.applicationName + options.filenameSuffix);
    return std::make_unique<juce::PropertiesFile> (file, options);
   #endif
}
} // namespace family
