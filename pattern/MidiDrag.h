#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace greel
{
// The "MIDI" handle: dragged, it hands the beat's file to the host; clicked, it puts a
// copy on the Desktop.
class MidiDrag : public juce::Component,
                 public juce::SettableTooltipClient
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
    std::function<void (const juce::File&)> reveal = [] (const juce::File& file) { file.revealToUser(); };
};
} // namespace greel
