/*
 * Tests the ScalingEditor frame. It wraps a content component, draws it scaled to fill the window
 * and remembers the scale in a shared properties file. Each test points XDG_CONFIG_HOME at its own
 * temporary folder before any frame is made, so the frame reads and writes the settings file
 * there. The helpers write that XML by hand and parse it back. With 760x520 content, the tests
 * check the stored scale's clamp to 0.7..2.5, corner resizing with a locked aspect ratio, keeping
 * the scale when the content's width changes, and what is stored on close.
 */
#include "KitTestSupport.h"
#include "family/ScalingEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Every test gets its own settings folder, so "no file yet" is the starting point.
class ScalingEditorTest : public ::testing::Test
{
protected:
    // Declared before the processor so the folder exists for the whole test. SetUp sets the
    // variable before any test body opens a frame.
    kittest::TempFolder config;
    GreelAudioProcessor processor;

    void SetUp() override
    {
        // The final 1 overwrites any value inherited from the test run's environment.
        setenv ("XDG_CONFIG_HOME", config.folder.getFullPathName().toRawUTF8(), 1);
    }

    juce::File settingsFile() const
    {
        // The settings file sits two levels below the config folder; the frame and these helpers
        // must agree on this path.
        return config.folder.getChildFile ("Tollbrook").getChildFile ("Plugins.settings");
    }

    // The properties file format, written by hand.
    void writeSettings (const juce::String& values) const
    {
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values
                                        + "</PROPERTIES>\n");
    }

    static juce::String value (const juce::String& name, const juce::String& val)
    {
        return "  <VALUE name=\"" + name + "\" val=\"" + val + "\"/>\n";
    }

    // The content is moved into the frame, which owns it. The raw pointer handed back stays valid
    // only as long as the frame lives.
    std::unique_ptr<family::ScalingEditor> openFrame (juce::Component*& content, int width = 760, int height = 520)
    {
        auto machine = std::make_unique<juce::Component>();
        machine->setSize (width, height);
        content = machine.get();
        return std::make_unique<family::ScalingEditor> (processor, std::move (machine));
    }

    std::unique_ptr<family::ScalingEditor> openFrame()
    {
        juce::Component* content = nullptr;
        return openFrame (content);
    }

    // What the corner resizer asks of the frame.
    static void dragCorner (family::ScalingEditor& frame, int width, int height)
    {
        // The four flags mean top and left stay fixed while bottom and right stretch, as when
        // dragging the bottom-right corner.
        frame.getConstrainer()->setBoundsForComponent (&frame, { frame.getX(), frame.getY(), width, height },
                                                       false, false, true, true);
    }

    std::unique_ptr<juce::XmlElement> storedSettings() const
    {
        return juce::parseXML (settingsFile());
    }
};

TEST_F (ScalingEditorTest, FirstOpeningWithoutSettingsFileIsBaseSize)
{
    juce::Component* content = nullptr;
    auto frame = openFrame (content);

    EXPECT_EQ (frame->getWidth(), 760);
    EXPECT_EQ (frame->getHeight(), 520);
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 760, 520));
    EXPECT_FALSE (settingsFile().exists()) << "reading the scale must not write the file";
}

TEST_F (ScalingEditorTest, StoredScaleIsClampedAtOpening)
{
    struct Case { const char* stored; int width, height; };
    // Expected sizes are the scale times 760x520. For example, 0.7 gives 532x364, 2.5 gives
    // 1900x1300 and 1.25 gives 950x650.
    const Case cases[] = {
        { "0.5", 532, 364 },   // below 0.7
        { "3", 1900, 1300 },   // above 2.5
        { "abc", 532, 364 },   // not a number reads as 0
        { "1.25", 950, 650 },
        { "0.7", 532, 364 },
        { "2.5", 1900, 1300 },
    };

    for (const auto& c : cases)
    {
        writeSettings (value ("scale", c.stored));
        auto frame = openFrame();
        EXPECT_EQ (frame->getWidth(), c.width) << c.stored;
        EXPECT_EQ (frame->getHeight(), c.height) << c.stored;
        // The frame is destroyed before the next case rewrites the file, so each opening reads
        // only that case's value.
        frame.reset();
    }
}

TEST_F (ScalingEditorTest, CornerResizeKeepsAspectRatioAndLimitsAndContentBaseSize)
{
    juce::Component* content = nullptr;
    auto frame = openFrame (content);

    struct Case { int askedWidth, askedHeight; };
    const Case cases[] = { { 1200, 600 }, { 900, 900 }, { 1140, 780 }, { 100, 80 }, { 4000, 3000 } };

    for (const auto& c : cases)
    {
        dragCorner (*frame, c.askedWidth, c.askedHeight);
        const auto w = frame->getWidth();
        const auto h = frame->getHeight();

        // The product difference is at most 760 only when h is within one pixel of w * 520 / 760.
        EXPECT_LE (std::abs (w * 520 - h * 760), 760) << w << "x" << h << " is not 760:520 to the pixel";
        EXPECT_GE (w, 532);
        EXPECT_GE (h, 364);
        EXPECT_LE (w, 1900);
        EXPECT_LE (h, 1300);

        // The content lays out in base coordinates and is drawn over the whole window.
        EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 760, 520));
        // Mapping the content's own bounds into frame coordinates gives the size it is drawn at
        // after scaling.
        const auto drawn = frame->getLocalArea (content, content->getLocalBounds().toFloat());
        EXPECT_NEAR (drawn.getWidth(), (float) w, 0.01f);
        EXPECT_NEAR (drawn.getHeight(), 520.0f * (float) w / 760.0f, 0.01f);
    }

    dragCorner (*frame, 100, 80);
    EXPECT_EQ (frame->getBounds().getWidth(), 532);
    EXPECT_EQ (frame->getBounds().getHeight(), 364);
    dragCorner (*frame, 4000, 3000);
    EXPECT_EQ (frame->getWidth(), 1900);
    EXPECT_EQ (frame->getHeight(), 1300);
}

TEST_F (ScalingEditorTest, WiderContentKeepsTheScale)
{
    writeSettings (value ("scale", "1.5"));
    juce::Component* content = nullptr;
    auto frame = openFrame (content);
    ASSERT_EQ (frame->getWidth(), 1140);
    ASSERT_EQ (frame->getHeight(), 780);

    // Content widened to 1010 keeps scale 1.5: 1010 * 1.5 = 1515 wide, while the height stays 520
    // * 1.5 = 780.
    frame->setContentSize (1010, 520);
    EXPECT_EQ (frame->getWidth(), 1515);
    EXPECT_EQ (frame->getHeight(), 780);
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 1010, 520));

    // The limits follow the wider content: 707x364 up to 2525x1300.
    dragCorner (*frame, 10, 10);
    // The lower limit is 0.7 times the new content: 0.7 * 1010 = 707 and 0.7 * 520 = 364.
    EXPECT_EQ (frame->getWidth(), 707);
    EXPECT_EQ (frame->getHeight(), 364);
    dragCorner (*frame, 1515, 780);
    ASSERT_EQ (frame->getWidth(), 1515);

    frame->setContentSize (760, 520);
    // Narrowing the content back at scale 1.5 gives 760 * 1.5 = 1140.
    EXPECT_EQ (frame->getWidth(), 1140);
    EXPECT_EQ (frame->getHeight(), 780);
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 760, 520));
}

TEST_F (ScalingEditorTest, ClosingStoresScaleOfWiderContentAndKeepsOtherKeys)
{
    // A key from some other owner is planted first, to show that saving merges instead of
    // replacing the file.
    writeSettings (value ("otherPlugin.theme", "dark"));

    {
        auto frame = openFrame();
        ASSERT_EQ (frame->getWidth(), 760);
        dragCorner (*frame, 1140, 780);
        ASSERT_EQ (frame->getWidth(), 1140);
        frame->setContentSize (1010, 520);
        ASSERT_EQ (frame->getWidth(), 1515);
    }

    auto stored = storedSettings();
    ASSERT_NE (stored, nullptr);
    EXPECT_TRUE (stored->hasTagName ("PROPERTIES"));

    juce::StringPairArray values;
    for (auto* e : stored->getChildWithTagNameIterator ("VALUE"))
        values.set (e->getStringAttribute ("name"), e->getStringAttribute ("val"));

    EXPECT_EQ (values["otherPlugin.theme"], "dark");
    // The stored scale is window width over content width: 1515 / 1010 = 1.5.
    EXPECT_DOUBLE_EQ (values["scale"].getDoubleValue(), 1515.0 / 1010.0);

    // Reopened with the browser closed, the window has the same scale.
    auto frame = openFrame();
    // Reopened with 760 content, scale 1.5 gives 1140x780.
    EXPECT_EQ (frame->getWidth(), 1140);
    EXPECT_EQ (frame->getHeight(), 780);
}

TEST_F (ScalingEditorTest, WithoutXdgConfigHomeTheFileIsUnderDotConfig)
{
    unsetenv ("XDG_CONFIG_HOME");
    // The test run's home is a temporary folder of its own.
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getChildFile (".config/Tollbrook/Plugins.settings");
    // Deleting first means the file's presence afterwards can only come from this frame.
    file.deleteFile();

    // Only opening and closing is needed: the first test shows that opening alone doesn't write
    // the file, so the write happens on destruction.
    openFrame().reset();

    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (ScalingEditorTest, EmptyContentCountsAsOnePixel)
{
    juce::Component* content = nullptr;
    // Zero-sized content is treated as 1x1, so the scale has no zero to divide by.
    auto frame = openFrame (content, 0, 0);
    EXPECT_EQ (frame->getWidth(), 1);
    EXPECT_EQ (frame->getHeight(), 1);
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
    frame.reset();

    auto stored = storedSettings();
    ASSERT_NE (stored, nullptr);
    // The first VALUE entry is taken as the stored scale, and it must be a finite number.
    EXPECT_TRUE (std::isfinite (stored->getChildByName ("VALUE")->getDoubleAttribute ("val")));
}
} // namespace
