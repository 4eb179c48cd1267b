#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include "tests/support/BareDisplay.h"

#include <cstdlib>


int main (int argc, char** argv)
{
    // The frame reads and writes the shared settings file under the home folder: never the real one.
    const auto home = juce::File::createTempFile ("editor-screen-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    greel::testing::makeWindowManagerAtoms();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
