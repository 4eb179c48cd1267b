#include "ToolProcess.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
// Without an X display (a build machine, a cron job) every picture is still drawn, the effect
// menu's too, which opens within a screen.
TEST (HeadlessSnapshot, EveryPictureIsDrawnWithoutADisplay)
{
    const juce::TemporaryFile folderName;
    const auto& folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto path = folder.getFullPathName().toStdString();

    struct Case
    {
        std::vector<std::string> words;
        const char* out;
        int width, height;
    };
    const Case cases[] = {
        { {}, "plain.png", 760, 520 },
        { { "--menu", "1,4" }, "menu.png", 760, 520 },
        { { "--menu", "0,0", "--scale", "2" }, "menu-large.png", 1520, 1040 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.out);
        auto words = c.words;
        words.insert (words.begin(), "snapshot");
        words.insert (words.end(), { "--out", c.out });
        const auto run = clitest::runTool (words, path, true);
        EXPECT_TRUE (run.exited (0)) << run.status << " " << run.err;
        const auto picture = juce::ImageFileFormat::loadFrom (folder.getChildFile (c.out));
        EXPECT_EQ (picture.getWidth(), c.width);
        EXPECT_EQ (picture.getHeight(), c.height);
    }

    // The menu of row 1, step 4 opens below and right of that cell (base 263, 137): its panel
    // covers what the plain picture shows there.
    const auto plain = juce::ImageFileFormat::loadFrom (folder.getChildFile ("plain.png"));
    const auto menu = juce::ImageFileFormat::loadFrom (folder.getChildFile ("menu.png"));
    int differing = 0;
    for (int y = 150; y < 350; y += 10)
        for (int x = 280; x < 460; x += 10)
            differing += plain.getPixelAt (x, y) != menu.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 300) << "of 360 points inside the menu's panel";
    folder.deleteRecursively();
}
} // namespace
