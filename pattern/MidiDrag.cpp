#include "pattern/MidiDrag.h"
#include "editor/SmallFont.h"

namespace greel
{
namespace
{
// Below this many pixels a press that moves is still a click.
constexpr int dragThreshold = 5;
} // namespace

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
    const auto copy = desktopFolder.getChildFile ("Greel beat.mid");

    if (file.existsAsFile() && file.copyFileTo (copy) && reveal)
        reveal (copy);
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
    g.drawText ("MIDI", juce::Rectangle<float> (24.0f, 0.0f, juce::jmax (w - 24.0f, 0.0f), h),
                juce::Justification::centredLeft, true);
}
} // namespace greel
