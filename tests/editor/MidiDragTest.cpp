/*
 * Tests the MIDI drag handle, a 70 × 26 component whose file making, drag out and folder reveal
 * are hooks that the fixture records. makeFile rewrites one file with a call count, so each copy
 * shows which call produced it. gesture presses at a fixed point, drags through offsets measured
 * from that point and releases at the last one. The tests tell a click, which copies the file to
 * desktopFolder and reveals the copy, from a drag past 5 px, which picks up once and drags the
 * made file. They also cover a missing file or desktop, the painted label, and showInFileBrowser
 * run against a stub with an odd folder name.
 */
#include "KitTestSupport.h"
#include "pattern/MidiDrag.h"
#include "tests/support/FileBrowserStub.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class MidiDragTest : public ::testing::Test
{
protected:
    kittest::TempFolder temp;
    // The handle's made file lives in the temp folder, and its desktop copy takes the same name
    // inside desktop.
    juce::File beat = temp.folder.getChildFile ("Greel beat.mid");
    juce::File desktop = temp.folder.getChildFile ("Desktop");
    greel::MidiDrag handle;
    int filesMade = 0, pickUps = 0;
    std::vector<juce::File> dragged, revealed;
    const juce::Point<float> press { 12.0f, 13.0f };

    void SetUp() override
    {
        desktop.createDirectory();
        handle.setSize (70, 26);
        // desktopFolder points into the temp folder, so no click reaches a real desktop.
        handle.desktopFolder = desktop;
        handle.makeFile = [this]
        {
            ++filesMade;
            // Numbering the contents lets a test tell which call wrote a copy, e.g. "MThd beat 1"
            // after the first.
            beat.replaceWithText ("MThd beat " + juce::String (filesMade));
            return beat;
        };
        handle.onPickUp = [this] { ++pickUps; };
        handle.dragOut = [this] (const juce::File& f, juce::Component* source)
        {
            // The handle must pass itself as the drag source.
            EXPECT_EQ (source, &handle);
            dragged.push_back (f);
        };
        handle.reveal = [this] (const juce::File& f) { revealed.push_back (f); };
    }

    // A press, drag events through the given sideways distances, and a release at the last.
    void gesture (std::initializer_list<float> moves)
    {
        handle.mouseDown (kittest::mouseEvent (handle, press, press));
        auto at = press;
        for (auto dx : moves)
        {
            // Each move is an offset from the press, not a step from the last position: { 3, 6,
            // 20, 40 } ends 40 px to the right of the press.
            at = press.translated (dx, 0.0f);
            handle.mouseDrag (kittest::mouseEvent (handle, at, press));
        }
        // With no moves, the release lands on the press point, and mouseEvent then marks it as
        // unmoved.
        handle.mouseUp (kittest::mouseEvent (handle, at, press));
    }
};

TEST_F (MidiDragTest, SmallMovementIsAClickThatCopiesToTheDesktop)
{
    // Each distance is reached in two steps, and 5 px still counts as a click; clearing revealed
    // and the earlier copy lets each round prove its own copy.
    for (auto distance : { 0.0f, 4.0f, 5.0f })
    {
        revealed.clear();
        desktop.getChildFile ("Greel beat.mid").deleteFile();
        gesture ({ distance * 0.5f, distance });

        const auto copy = desktop.getChildFile ("Greel beat.mid");
        ASSERT_TRUE (copy.existsAsFile()) << distance;
        EXPECT_EQ (copy.loadFileAsString(), beat.loadFileAsString());
        // The copy is revealed, not the source file.
        EXPECT_EQ (revealed, std::vector<juce::File> { copy });
    }

    EXPECT_EQ (pickUps, 0) << "a click keeps the pattern playing";
    EXPECT_TRUE (dragged.empty());
}

TEST_F (MidiDragTest, ClickReplacesAnEarlierDesktopCopy)
{
    desktop.getChildFile ("Greel beat.mid").replaceWithText ("old");
    gesture ({});
    EXPECT_EQ (desktop.getChildFile ("Greel beat.mid").loadFileAsString(), "MThd beat 1");
}

TEST_F (MidiDragTest, DragBeyondFivePixelsPicksUpOnce)
{
    // Three moves lie past 5 px, yet there is only one pick-up and one made file, and the made
    // file is dragged directly rather than a desktop copy.
    gesture ({ 3.0f, 6.0f, 20.0f, 40.0f });

    EXPECT_EQ (pickUps, 1);
    EXPECT_EQ (filesMade, 1);
    EXPECT_EQ (dragged, std::vector<juce::File> { beat });
    EXPECT_FALSE (desktop.getChildFile ("Greel beat.mid").exists()) << "a drag is not a click";

    // The next gesture starts afresh.
    gesture ({ 7.0f });
    // 7 px is past the threshold again, so the drag state from the previous gesture did not carry
    // over.
    EXPECT_EQ (pickUps, 2);
}

TEST_F (MidiDragTest, MissingFileIsNeitherDraggedNorCopied)
{
    // The file returned was never written: the drag still counts a pick-up but drags nothing, and
    // a click copies and reveals nothing.
    handle.makeFile = [this] { return temp.folder.getChildFile ("never written.mid"); };
    gesture ({ 10.0f });
    EXPECT_EQ (pickUps, 1);
    EXPECT_TRUE (dragged.empty());

    gesture ({});
    EXPECT_EQ (desktop.getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_TRUE (revealed.empty());

    // Without makeFile, neither the drag nor the click adds a pick-up, so the count stays at 1.
    handle.makeFile = nullptr;
    gesture ({ 10.0f });
    gesture ({});
    EXPECT_EQ (pickUps, 1);
}

TEST_F (MidiDragTest, WithoutADesktopTheClickSaysWhereTheFileIs)
{
    // This folder does not exist, so a click cannot copy the file to a desktop.
    handle.desktopFolder = temp.folder.getChildFile ("Desktop that is not there");
    handle.setTooltip ("Drag the beat out");
    // A short notice lets pumpUntil see the tooltip return within its wait.
    handle.noticeMilliseconds = 100;
    const auto picture = [this]
    {
        juce::Image image (juce::Image::RGB, 70, 26, true);
        juce::Graphics g (image);
        handle.paint (g);
        return image;
    };
    const auto label = [] (const juce::Image& image)
    {
        // Only the label area, from x 24 to the right edge, is compared pixel by pixel.
        std::vector<juce::uint32> pixels;
        for (int y = 0; y < 26; ++y)
            for (int x = 24; x < 70; ++x)
                pixels.push_back (image.getPixelAt (x, y).getARGB());
        return pixels;
    };
    // The baseline is painted before any click has changed the label.
    const auto usual = label (picture());

    gesture ({});
    EXPECT_EQ (revealed, std::vector<juce::File> { beat }) << "the folder the file is in is shown";
    EXPECT_TRUE (handle.getTooltip().contains (beat.getFullPathName())) << handle.getTooltip();
    EXPECT_NE (label (picture()), usual) << "the handle's text says it for a moment";
    EXPECT_FALSE (handle.desktopFolder.exists()) << "no Desktop is made behind the user's back";

    EXPECT_TRUE (kittest::pumpUntil ([this] { return handle.getTooltip() == "Drag the beat out"; }));
    EXPECT_EQ (label (picture()), usual);
}

TEST (ShowInFileBrowser, LeavesNoDefunctChildAndTakesTheFolderNameAsItIs)
{
    greeltest::FileBrowserStub browser;
    kittest::TempFolder temp;
    // A name a shell would run something from, were it pasted into a command.
    const auto folder = temp.folder.getChildFile ("it's \"odd\" $(touch pwned) `touch pwned`");
    ASSERT_TRUE (folder.createDirectory());
    const auto beat = folder.getChildFile ("Greel beat.mid");
    beat.replaceWithText ("MThd");
    // The count of defunct children is taken before the calls so that it can be compared
    // afterwards.
    const auto defunctBefore = greeltest::defunctChildren();

    for (int click = 0; click < 3; ++click)
        greel::showInFileBrowser (beat);

    // Three calls must show the folder three times within 5000 ms.
    ASSERT_TRUE (kittest::pumpUntil ([&] { return browser.shown().size() == 3; }, 5000)) << browser.shown().size();
    for (const auto& shown : browser.shown())
        EXPECT_EQ (shown, folder.getFullPathName());
    // The pause gives the launched processes time to exit before children that were not reaped are
    // counted.
    juce::Thread::sleep (200);
    EXPECT_EQ (greeltest::defunctChildren(), defunctBefore);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (folder.getChildFile ("pwned").exists());
}

TEST_F (MidiDragTest, PaintsPageAndLabel)
{
    juce::Image image (juce::Image::RGB, 70, 26, true);
    {
        juce::Graphics g (image);
        // A black background means any brightness comes from paint.
        g.fillAll (juce::Colours::black);
        handle.paint (g);
    }

    const auto lit = [&] (juce::Rectangle<int> area)
    {
        float most = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                most = juce::jmax (most, image.getPixelAt (x, y).getBrightness());
        return most;
    };

    // The page's left edge runs at x = 26 / 2 - 8 = 5 from y 6 to 22; idle alpha 0x52.
    EXPECT_GT (lit ({ 4, 10, 3, 8 }), 0.1f);
    // The upper bound is the idle alpha, 0x52 / 255 ≈ 0.32, plus 0.02, so the edge is drawn no
    // brighter than that alpha allows over black.
    EXPECT_LT (lit ({ 4, 10, 3, 8 }), 0x52 / 255.0f + 0.02f);
    EXPECT_GT (lit ({ 24, 0, 46, 26 }), 0.1f) << "the label";
    // Columns 20 to 22 stay black, which is the gap between the page and the label.
    EXPECT_EQ (lit ({ 20, 0, 3, 26 }), 0.0f);
}
} // namespace
