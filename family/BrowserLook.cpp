/*
 * Draws the sample browser on top of JUCE's V4 look. The constructor makes the scroll thumb faint
 * white and the tree's background and lines transparent, and the two overrides draw every row and
 * folder marker. A selected row gets a rounded translucent white fill, and each name's brightness
 * shows its state.
 */
#include "family/BrowserLook.h"
#include "family/SmallFont.h"

namespace family
{
BrowserLook::BrowserLook()
{
    setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x2E));
    setColour (juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    // With transparent lines only the triangles show nesting.
    setColour (juce::TreeView::linesColourId, juce::Colours::transparentBlack);
}

void BrowserLook::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                      const juce::String& filename, juce::Image*, const juce::String&,
                                      const juce::String&, bool isDirectory, bool isItemSelected, int,
                                      juce::DirectoryContentsDisplayComponent&)
{
    if (isItemSelected)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
        // The 2 px inset at the sides and 1 px at top and bottom keeps the highlight off the row's
        // edges.
        g.fillRoundedRectangle (2.0f, 1.0f, (float) width - 4.0f, (float) height - 2.0f, 5.0f);
    }

    // Selected names are fully opaque, folders are at 0.78 and files at 0.55, so folders read
    // brighter than files.
    g.setColour (juce::Colours::white.withAlpha (isItemSelected ? 1.0f : isDirectory ? 0.78f : 0.55f));
    g.setFont (smallFont (11.0f, 0.06f));
    // The 6 px left inset and width minus 8 leave 2 px on the right, and the final true shortens
    // names that don't fit with an ellipsis.
    g.drawText (filename, 6, 0, width - 8, height, juce::Justification::centredLeft, true);
}

void BrowserLook::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                            juce::Colour, bool isOpen, bool)
{
    const auto c = area.getCentre();
    juce::Path triangle;

    // An open folder gets a downward triangle and a closed one a rightward triangle, each 7 px
    // across around the area's centre.
    if (isOpen)
        triangle.addTriangle (c.x - 3.5f, c.y - 2.0f, c.x + 3.5f, c.y - 2.0f, c.x, c.y + 3.0f);
    else
        triangle.addTriangle (c.x - 2.0f, c.y - 3.5f, c.x - 2.0f, c.y + 3.5f, c.x + 3.0f, c.y);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.fillPath (triangle);
}
} // namespace family
