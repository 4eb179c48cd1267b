// What the maker's kit chooses on Windows, run under Wine: the settings folder, the drives the
// browser's DRIVES place shows, and the font.
#include "family/FileBrowserPanel.h"
#include "family/SettingsFile.h"
#include "family/SmallFont.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
TEST (WindowsSettings, FileIsInTheUsersAppDataFolder)
{
    // Wine, like Windows, gives each program the user's roaming folder as %APPDATA%.
    const char* appData = std::getenv ("APPDATA");
    ASSERT_NE (appData, nullptr);
    const auto expected = juce::File (juce::String::fromUTF8 (appData)).getChildFile ("Tollbrook\\Plugins.settings");
    EXPECT_TRUE (expected.getFullPathName().containsIgnoreCase ("\\AppData\\Roaming\\")) << expected.getFullPathName();

    juce::PropertiesFile::Options options;
    options.applicationName = "Plugins";
    options.filenameSuffix = ".settings";
    options.folderName = "Tollbrook";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    expected.deleteFile();

    auto settings = family::openSettings (options);
    EXPECT_EQ (settings->getFile().getFullPathName().toStdString(), expected.getFullPathName().toStdString());
    settings->setValue ("scale", 1.25);
    ASSERT_TRUE (settings->saveIfNeeded());
    EXPECT_TRUE (expected.existsAsFile());
    EXPECT_DOUBLE_EQ (family::openSettings (options)->getDoubleValue ("scale"), 1.25);
    expected.deleteFile();
}

TEST (WindowsDrives, DrivesPlaceListsTheDrivesAndOpensOne)
{
    family::FileBrowserPanel panel;
    panel.setSize (250, 520);
    auto click = [&] (float x, float y)
    {
        const juce::Point<float> at { x, y };
        panel.mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), at,
                           juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                           juce::MouseInputSource::defaultTiltY, &panel, &panel, juce::Time::getCurrentTime(), at,
                           juce::Time::getCurrentTime(), 1, false });
    };

    click (175.0f, 63.0f); // DRIVES
    // A Wine prefix has its C: drive and the Linux root as Z:.
    ASSERT_TRUE (panel.drives.contains (juce::File ("C:\\"))) << panel.drives.size();
    const auto z = panel.drives.indexOf (juce::File ("Z:\\"));
    ASSERT_GE (z, 0);
    EXPECT_FALSE (panel.tree.isVisible());

    click (100.0f, 87.0f); // the parent row: the drives have none
    EXPECT_FALSE (panel.drives.isEmpty());

    click (40.0f, 98.0f + 22.0f * (float) z + 11.0f); // Z:'s row
    EXPECT_TRUE (panel.drives.isEmpty());
    EXPECT_TRUE (panel.tree.isVisible());
    EXPECT_TRUE (panel.list.getDirectory() == juce::File ("Z:\\")) << panel.list.getDirectory().getFullPathName();
}

TEST (WindowsFont, HelveticaNeueElseArial)
{
    // The test's Wine prefix offers a face under the name "Arial" (scripts set it up).
    const auto installed = juce::Font::findAllTypefaceNames();
    ASSERT_TRUE (installed.contains ("Arial"));
    const auto expected = installed.contains ("Helvetica Neue") ? "Helvetica Neue" : "Arial";
    EXPECT_EQ (family::smallFont (9.0f, 0.2f).getTypefaceName().toStdString(), expected);
}
} // namespace
