#include "family/SettingsFile.h"

namespace family
{
std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options)
{
   #if JUCE_MAC
    return std::make_unique<juce::PropertiesFile> (options);
   #else
    // The framework would put the file straight into the home folder here; keep it with the
    // user's other settings instead, where the desktop's conventions put them.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (configHome)
                          ? juce::File (configHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");

    const auto file = base.getChildFile (options.folderName)
                          .getChildFile (options.applicationName + options.filenameSuffix);
    return std::make_unique<juce::PropertiesFile> (file, options);
   #endif
}
} // namespace family
