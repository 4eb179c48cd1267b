// The screen in a real window on the X display, driven by real X input through xdotool.
#include "ScreenRig.h"

#include "family/ScalingEditor.h"
#include "tests/support/FileBrowserStub.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace screen;

namespace
{
// What a host's window does with a resizable editor: a size the user drags to is first put to
// the editor's constrainer, and the window then takes the size the editor settled on.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& frameToShow) : frame (frameToShow)
    {
        addAndMakeVisible (frame);
        setSize (frame.getWidth(), frame.getHeight());
    }

    void resized() override { frame.setBoundsConstrained (getLocalBounds()); }
    void childBoundsChanged (juce::Component*) override { setSize (frame.getWidth(), frame.getHeight()); }

private:
    juce::AudioProcessorEditor& frame;
};

// How long the window may take to answer an X event: a sanitized build on a busy machine has taken
// over 5 s.
constexpr int patience = 20000;

bool haveXdotool()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
           && juce::File ("/usr/bin/xdotool").existsAsFile();
}

// Runs xdotool while the message loop keeps the window alive; returns its output.
juce::String xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    juce::StringArray command ("xdotool");
    command.addArray (arguments);
    if (! process.start (command))
        return "failed to start";
    pumpUntil ([&] { return ! process.isRunning(); }, 10000);
    return process.readAllProcessOutput();
}

// Waits until the window shows the effect of what was sent to it. JUCE 7's X11 loop wakes when its
// connection has data, but a paint waiting for its shared-memory completion reads whatever has
// arrived into Xlib's queue, where an input event then waits unseen until another one comes (in use,
// the next motion or release). So while the effect is missing, the window's name is set now and
// then: an event that means nothing to the editor but wakes the loop, which then takes the input.
template <typename Effect>
bool waitFor (const juce::String& window, Effect effect)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) patience;
    while (! pumpUntil (effect, 1000))
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        xdotool ({ "set_window", "--name", "QV Greel under test", window });
    }
    return true;
}

// Sends X input to the window once and waits for its effect.
template <typename Effect>
bool send (const juce::String& window, const juce::StringArray& input, Effect effect)
{
    xdotool (input);
    return waitFor (window, effect);
}

// TMPDIR pointed at a folder of the test's own while it lives.
struct PrivateTemporaryFolder
{
    juce::File folder = juce::File::createTempFile ("real-window-temp");
    juce::String old = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    bool hadOld = std::getenv ("TMPDIR") != nullptr;

    PrivateTemporaryFolder()
    {
        folder.createDirectory();
        setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~PrivateTemporaryFolder()
    {
        if (hadOld)
            setenv ("TMPDIR", old.toRawUTF8(), 1);
        else
            unsetenv ("TMPDIR");
        folder.deleteRecursively();
    }
};

juce::Rectangle<int> xGeometry (const juce::String& window)
{
    // "Window N\n  Position: X,Y (screen: 0)\n  Geometry: WxH"
    const auto size = xdotool ({ "getwindowgeometry", window }).fromFirstOccurrenceOf ("Geometry:", false, false).trim();
    return { 0, 0, size.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
             size.fromFirstOccurrenceOf ("x", false, false).getIntValue() };
}
} // namespace

TEST (EditorRealWindow, AnXClickPlantsAHitCtrlZTakesItBackAndAnXResizeKeepsTheAspectRatio)
{
    if (! haveXdotool())
        GTEST_SKIP() << "needs an X display and xdotool";

    // No settings file: the window opens at scale 1.
    juce::File ("~/.config/Tollbrook/Plugins.settings").deleteFile();
    GreelAudioProcessor machine;
    ASSERT_EQ (machine.pattern.cell (5, 3), 0);
    std::unique_ptr<juce::AudioProcessorEditor> frame (machine.createEditor());
    ASSERT_EQ (frame->getWidth(), 760);

    HostWindow window (*frame);
    window.setTopLeftPosition (40, 40);
    window.addToDesktop (juce::ComponentPeer::windowIsResizable);
    window.setVisible (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto id = juce::String ((juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle());
    ASSERT_TRUE (waitFor (id, [&] { return window.isShowing() && xGeometry (id).getWidth() == 760; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    // The centre of the TOM row's fourth step, in window pixels at scale 1.
    const auto target = cellCentre (5, 3).toInt();
    xdotool ({ "mousemove", "--window", id, juce::String (target.x), juce::String (target.y) });
    EXPECT_TRUE (send (id, { "click", "1" }, [&] { return machine.pattern.cell (5, 3) == 100; }))
        << "the click did not reach the grid";
    EXPECT_EQ (machine.pattern.cell (5, 2), 0);
    EXPECT_EQ (machine.pattern.cell (4, 3), 0);

    // The click gave the editor the keyboard focus: Ctrl+Z takes the hit back, the redo keys bring it
    // again. Each key waits for the one before it: a slow machine may still be busy with the undo.
    const auto planted = [&] { return machine.pattern.cell (5, 3) == 100; };
    const auto empty = [&] { return machine.pattern.cell (5, 3) == 0; };
    EXPECT_TRUE (send (id, { "key", "ctrl+z" }, empty)) << "Ctrl+Z did not undo";
    EXPECT_TRUE (send (id, { "key", "ctrl+shift+z" }, planted)) << "Ctrl+Shift+Z did not redo";
    EXPECT_TRUE (send (id, { "key", "ctrl+z" }, empty)) << "Ctrl+Z did not undo";
    EXPECT_TRUE (send (id, { "key", "ctrl+y" }, planted)) << "Ctrl+Y did not redo";

    // Drag the window to a shape of the wrong proportions: it settles back on 760:520.
    ASSERT_TRUE (send (id, { "windowsize", id, "1140", "600" }, [&] { return frame->getWidth() != 760; }))
        << "the window never resized";
    EXPECT_TRUE (waitFor (id, [&] { return xGeometry (id).getWidth() == frame->getWidth(); })) << "the window did not settle";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    const auto settled = xGeometry (id);
    const auto aspect = 760.0 / 520.0;
    EXPECT_NEAR ((double) frame->getWidth() / frame->getHeight(), aspect, 0.01)
        << frame->getWidth() << " x " << frame->getHeight();
    EXPECT_NEAR ((double) settled.getWidth() / settled.getHeight(), aspect, 0.01)
        << "X window " << settled.getWidth() << " x " << settled.getHeight();
    EXPECT_EQ (settled.getWidth(), frame->getWidth());
    EXPECT_GE (frame->getWidth(), 532);
    EXPECT_LE (frame->getWidth(), 1900);

    // At the new scale a click still lands on the cell under the pointer.
    const auto scale = (float) frame->getWidth() / 760.0f;
    const auto scaled = (cellCentre (6, 10) * scale).toInt();
    xdotool ({ "mousemove", "--window", id, juce::String (scaled.x), juce::String (scaled.y) });
    EXPECT_TRUE (send (id, { "click", "1" }, [&] { return machine.pattern.cell (6, 10) == 100; }));

    window.removeFromDesktop();
}

TEST (EditorRealWindow, ClicksOnTheMidiHandleCopyTheBeatAndLeaveNoDefunctChild)
{
    if (! haveXdotool())
        GTEST_SKIP() << "needs an X display and xdotool";

    greeltest::FileBrowserStub browser;
    // Other tests, run beside this one, write and delete the beat in the shared temporary folder.
    const PrivateTemporaryFolder temp;
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    ASSERT_TRUE (desktop.createDirectory());
    GreelAudioProcessor machine;
    std::unique_ptr<juce::AudioProcessorEditor> frame (machine.createEditor());
    HostWindow window (*frame);
    window.setTopLeftPosition (40, 40);
    window.addToDesktop (juce::ComponentPeer::windowIsResizable);
    window.setVisible (true);
    const auto id = juce::String ((juce::uint64) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle());
    ASSERT_TRUE (waitFor (id, [&] { return window.isShowing() && xGeometry (id).getWidth() == frame->getWidth(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    const auto defunctBefore = greeltest::defunctChildren();

    // The handle sits at (358, 10, 70, 26) at scale 1; the clicks land on its middle.
    const auto scale = (float) frame->getWidth() / 760.0f;
    xdotool ({ "mousemove", "--window", id, juce::String (juce::roundToInt (393 * scale)), juce::String (juce::roundToInt (23 * scale)) });
    for (int click = 1; click <= 3; ++click)
    {
        EXPECT_TRUE (send (id, { "click", "1" }, [&] { return browser.shown().size() == click; })) << "click " << click;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400); // apart: not a double click
    }

    EXPECT_TRUE (desktop.getChildFile ("Greel beat.mid").existsAsFile());
    for (const auto& shown : browser.shown())
        EXPECT_EQ (shown, desktop.getFullPathName());
    EXPECT_EQ (greeltest::defunctChildren(), defunctBefore) << "a click left a finished process unreaped";
    EXPECT_EQ (machine.apvts.getRawParameterValue ("pattern")->load(), 1.0f) << "a click keeps the pattern playing";

    window.removeFromDesktop();
    desktop.deleteRecursively();
}
