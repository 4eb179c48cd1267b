#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace greel
{
// Shows a file's folder in the system's file browser without leaving a child process behind.
void showInFileBrowser (const juce::File& file);

// The "MIDI" handle: dragged, it hands the beat's file to the host; clicked, it puts a
// copy on the Desktop.
class MidiDrag : public juce::Component,
                 public juce::SettableTooltipClient,
                 private juce::Timer
{
public:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<juce::File()> makeFile;
    std::function<void()> onPickUp;
    bool dragging = false;

    // Where a click puts its copy, and how the file leaves the window and the copy is
    // shown: the system's own by default.
    juce::File desktopFolder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    std::function<void (const juce::File&, juce::Component*)> dragOut = [] (const juce::File& file, juce::Component* source)
    {
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, source);
    };
    std::function<void (const juce::File&)> reveal = showInFileBrowser;

    // How long the handle says where a click's file went when there is no Desktop for it.
    int noticeMilliseconds = 6000;

private:
    void showWhereItWent (const juce::File& file);
    void timerCallback() override;

    juce::String label { "MIDI" }, usualTooltip;
};
} // namespace greel
