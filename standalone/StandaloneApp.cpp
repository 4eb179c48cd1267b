// The standalone program: "QV Greel [saved machine file]".
#include "family/SettingsFile.h"
#include "standalone/StandaloneHost.h"
#include "standalone/StandaloneWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace greel
{
namespace
{
// Kept beside the maker's other settings, in the same folder as the plug-ins' shared file.
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "Tollbrook";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

class StandaloneApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        juce::File machineFile;
        for (const auto& argument : getCommandLineParameterArray())
            if (! argument.startsWith ("-"))
                machineFile = juce::File::getCurrentWorkingDirectory().getChildFile (argument);

        host = std::make_unique<StandaloneHost> (family::openSettings (settingsOptions()), machineFile);
        window = std::make_unique<StandaloneWindow> (*host);
        if (host->startProblem().isNotEmpty())
            window->tell ("Cannot open " + machineFile.getFileName(),
                          "\"" + machineFile.getFullPathName() + "\": " + host->startProblem()
                              + ". The machine kept from last time is open instead.");
    }

    // Ctrl-C in a terminal and the window's close button both end here; the machine and the
    // device are saved on the way out.
    void shutdown() override
    {
        window = nullptr;
        host = nullptr;
    }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<StandaloneHost> host;
    std::unique_ptr<StandaloneWindow> window;
};
} // namespace
} // namespace greel

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new greel::StandaloneApp(); }
