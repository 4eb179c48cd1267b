#include "pattern/MidiDrag.h"
#include "editor/SmallFont.h"

#if JUCE_LINUX
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace greel
{
namespace
{
// Below this many pixels a press that moves is still a click.
constexpr int dragThreshold = 5;
} // namespace

void showInFileBrowser (const juce::File& file)
{
#if JUCE_LINUX
    // The framework's own way forks a shell that nobody waits for: a defunct process in the
    // host for every click. Here a shell starts the opener in the background of a session of
    // its own and ends at once, so it is reaped straight away and the opener belongs to init.
    // The folder is an argument of the shell, never part of its script.
    const auto folder = file.getParentDirectory().getFullPathName();
    const char* const argv[] = { "/bin/sh", "-c", "(xdg-open \"$1\" || gio open \"$1\") </dev/null >/dev/null 2>&1 &",
                                 "sh", folder.toRawUTF8(), nullptr };
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);
    pid_t shell = 0;
    if (posix_spawn (&shell, argv[0], nullptr, &attributes, const_cast<char* const*> (argv), environ) == 0)
        while (waitpid (shell, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    posix_spawnattr_destroy (&attributes);
#else
    file.revealToUser();
#endif
}

void MidiDrag::mouseDown (const juce::MouseEvent&)
{
    dragging = false;
}

void MidiDrag::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging || e.getDistanceFromDragStart() <= dragThreshold || ! makeFile)
        return;

    dragging = true;
    const auto file = makeFile();

    if (onPickUp)
        onPickUp();

    if (file.existsAsFile() && dragOut)
        dragOut (file, this);
}

void MidiDrag::mouseUp (const juce::MouseEvent& e)
{
    if (dragging || e.getDistanceFromDragStart() > dragThreshold || ! makeFile)
        return;

    const auto file = makeFile();
    if (! file.existsAsFile())
        return;

    if (! desktopFolder.isDirectory())
    {
        showWhereItWent (file);
        return;
    }
    const auto copy = desktopFolder.getChildFile ("Greel beat.mid");
    if (file.copyFileTo (copy) && reveal)
        reveal (copy);
}

// With no Desktop the file stays where it was written: the handle says so for a moment, its
// tooltip names the file, and the file's folder is shown.
void MidiDrag::showWhereItWent (const juce::File& file)
{
    if (! isTimerRunning())
        usualTooltip = getTooltip();
    setTooltip ("There is no Desktop folder: the beat was saved as " + file.getFullPathName());
    label = "SAVED";
    repaint();
    startTimer (noticeMilliseconds);
    if (reveal)
        reveal (file);
}

void MidiDrag::timerCallback()
{
    stopTimer();
    setTooltip (usualTooltip);
    label = "MIDI";
    repaint();
}

void MidiDrag::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    const auto w = (float) getWidth();

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (isMouseOver() ? 0xF2 : 0x52)));
    g.drawRoundedRectangle (h / 2.0f - 8.0f, 6.0f, 12.0f, 16.0f, 2.0f, 1.0f);
    g.fillEllipse (h / 2.0f - 5.5f, 9.5f, 2.2f, 2.2f);
    g.fillEllipse (h / 2.0f - 2.7f, 15.5f, 2.2f, 2.2f);
    g.fillEllipse (h / 2.0f + 0.1f, 11.5f, 2.2f, 2.2f);

    g.setFont (small (9.0f, 0.22f));
    g.drawText (label, juce::Rectangle<float> (24.0f, 0.0f, juce::jmax (w - 24.0f, 0.0f), h),
                juce::Justification::centredLeft, true);
}
} // namespace greel
