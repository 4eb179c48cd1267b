/*
 * Paints the program's icon from a default-constructed machine. It draws a rounded face, then one
 * dot for each cell of the first three tracks' first eight steps, with hits sized by the cell's
 * value, and finally an arc over the top row. All drawing is in 256 units, scaled to the requested
 * size.
 */
#include "standalone/MachineIcon.h"

#include "processor/PluginProcessor.h"

namespace greel
{
juce::Image paintMachineIcon (int size)
{
    // Cleared to transparent, so the corners outside the rounded face stay see-through.
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    // Drawn on a 256-unit square.
    g.addTransform (juce::AffineTransform::scale ((float) size / 256.0f));

    g.setColour (juce::Colour (0xFF0B0B0B));
    g.fillRoundedRectangle (8.0f, 8.0f, 240.0f, 240.0f, 44.0f);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.drawRoundedRectangle (8.0f, 8.0f, 240.0f, 240.0f, 44.0f, 3.0f);

    const GreelAudioProcessor fresh;
    constexpr int rows = 3, columns = 8;
    const auto cellX = [] (int step) { return 50.0f + 22.3f * (float) step; };
    const auto rowY = [] (int track) { return 100.0f + 44.0f * (float) track; };

    for (int track = 0; track < rows; ++track)
        for (int step = 0; step < columns; ++step)
        {
            const int cell = fresh.pattern.cell (track, step);
            const float x = cellX (step), y = rowY (track);
            if (cell > 0)
            {
                // A cell of 127 gives a radius of 12 units, and a cell of 1 gives just over 7.
                const float radius = 7.0f + 5.0f * (float) cell / 127.0f;
                g.setColour (juce::Colours::white.withAlpha (0.9f));
                g.fillEllipse (x - radius, y - radius, 2.0f * radius, 2.0f * radius);
            }
            else
            {
                // Empty cells on steps 0 and 4 get larger, brighter dots than the rest, marking
                // every fourth step.
                const float radius = step % 4 == 0 ? 2.6f : 1.8f;
                g.setColour (juce::Colours::white.withAlpha (step % 4 == 0 ? 0.45f : 0.3f));
                g.fillEllipse (x - radius, y - radius, 2.0f * radius, 2.0f * radius);
            }
        }

    // The arc the grid draws between the kicks a greel grows from.
    juce::Path arc;
    arc.startNewSubPath (cellX (0), rowY (0) - 16.0f);
    // The control point sits 56 units above the row, so the curve peaks midway at 36 units above
    // it, spanning x from 50 to about 206.
    arc.quadraticTo ((cellX (0) + cellX (columns - 1)) * 0.5f, rowY (0) - 56.0f, cellX (columns - 1), rowY (0) - 16.0f);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.strokePath (arc, juce::PathStrokeType (2.4f));
    return image;
}
} // namespace greel
