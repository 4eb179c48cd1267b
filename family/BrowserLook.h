/*
 * Declares the sample browser's look: a JUCE V4 look-and-feel whose constructor sets its colours
 * and whose two overrides draw the file rows and the folder triangles.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace family
{
// The sample browser's list: plain names, a soft selection, small triangles for folders.
class BrowserLook : public juce::LookAndFeel_V4
{
public:
    BrowserLook();

    // The file, icon, size, time and index are ignored, so a row shows only its name.
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon,
                             const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;

    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area,
                                   juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;
};
} // namespace family
