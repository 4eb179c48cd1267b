#include "editor/PluginEditor.h"

#include "pattern/Growth.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// Whole pixels around an area, with room for the edges' smoothing at any scale of the window.
juce::Rectangle<int> around (juce::Rectangle<float> area)
{
    return area.expanded (2.0f).getSmallestIntegerContainer();
}
} // namespace

GreelAudioProcessorEditor::Shown GreelAudioProcessorEditor::capture() const
{
    Shown now;
    auto* face = now.face.data();
    for (auto* value : { processor.lengthParam, processor.growParam, processor.rateParam, processor.tempoParam,
                         processor.patternParam, processor.runParam })
        *face++ = value->load();
    *face++ = processor.shownSync.load() ? 1.0f : 0.0f;
    for (int t = 0; t < 8; ++t)
    {
        *face++ = processor.muteParams[t]->load();
        *face++ = processor.soloParams[t]->load();
        *face++ = processor.voiceParams[t]->load();
    }
    for (int i = 0; i < 128; ++i)
    {
        *face++ = (float) processor.pattern.cells[i].load();
        *face++ = (float) processor.pattern.effects[i].load();
    }
    for (float v : { mousePos.x, mousePos.y, (float) hoveredTrack, (float) hoveredRow, (float) hoveredStep,
                     (float) selectedTrack, dragOver ? 1.0f : 0.0f, (float) dropTrack, browserOpen ? 1.0f : 0.0f })
        *face++ = v;
    jassert (face == now.face.data() + Shown::faceSize);

    for (int t = 0; t < 8; ++t)
    {
        now.kits[(size_t) t] = processor.trackKits[t].get();
        now.names[(size_t) t] = processor.trackSampleNames[t];
        now.levels[(size_t) t] = processor.trackLevels[t].load();
    }
    now.kits[8] = processor.legacyKit.get();

    now.step = processor.shownStep.load();
    now.bar = now.step >= 0 ? processor.shownBar.load() : 0;
    now.ripples.reserve (ripples.size());
    for (const auto& r : ripples)
    {
        const auto onGrid = r.step >= 0 && r.step < 16;
        const auto x = onGrid ? gridX + ((float) r.step + 0.5f) * cellW : 62.0f;
        const auto y = gridY + ((float) r.track + 0.5f) * cellH;
        const auto radius = r.age * 2.0f * 26.0f + 6.0f + 0.5f;
        now.ripples.push_back (around ({ x - radius, y - radius, 2.0f * radius, 2.0f * radius }));
    }
    now.valid = true;
    return now;
}

// The playhead's column at the frame's step, with the arcs that end there from the hits they grew from.
void GreelAudioProcessorEditor::addStepArea (juce::RectangleList<int>& area, const Shown& frame) const
{
    const int s = frame.step;
    if (s < 0 || s >= 16)
        return;
    area.add (around ({ gridX + (float) s * cellW, gridY - 8.0f, cellW, 8.0f * cellH + 16.0f }));

    const auto length = (int) processor.lengthParam->load();
    const auto grow = processor.growParam->load();
    greel::GreelCell grown[16];
    const auto cx = gridX + ((float) s + 0.5f) * cellW;
    for (int t = 0; t < greel::numTracks; ++t)
    {
        if (processor.pattern.cell (t, s) >= 1 || s >= length)
            continue;
        greel::greelBar (processor.pattern, t, frame.bar, length, grow, grown);
        const auto f = grown[s].parent;
        if (! (grown[s].velocity > 0.0f) || f < 0 || f >= s)
            continue;
        const auto cy = gridY + ((float) t + 0.5f) * cellH;
        const auto fx = gridX + ((float) f + 0.5f) * cellW;
        // The curve lies within the triangle of its ends and its control point.
        const auto top = cy - 5.0f - 11.0f - 0.08f * std::abs (cx - fx);
        area.add (around ({ fx, top, cx - fx, cy - 4.0f - top }));
    }
}

juce::RectangleList<int> GreelAudioProcessorEditor::takeChangedArea()
{
    auto now = capture();
    juce::RectangleList<int> area;
    // The bar changes what has grown everywhere; the clock starting or stopping changes the play button.
    if (! shown.valid || now.face != shown.face || now.kits != shown.kits || now.names != shown.names
        || now.bar != shown.bar || (now.step < 0) != (shown.step < 0))
    {
        area.add (getLocalBounds());
    }
    else
    {
        if (now.step != shown.step)
        {
            addStepArea (area, shown);
            addStepArea (area, now);
        }
        for (int t = 0; t < greel::numTracks; ++t)
            if (now.levels[(size_t) t] != shown.levels[(size_t) t])
            {
                // The glyph grows by a quarter at full level: 9 x 1.25 from its centre.
                const auto y = gridY + ((float) t + 0.5f) * cellH;
                area.add (around ({ 48.0f, y - 13.0f, 28.0f, 26.0f }));
            }
        for (const auto& r : shown.ripples)
            area.add (r);
        for (const auto& r : now.ripples)
            area.add (r);
        // The renderer smooths a shape that crosses the right edge of what it paints a little
        // differently there, so what it paints always reaches the face's right edge, as a whole
        // paint does: a column of one pixel there, as tall as the rest, is enough (paint confines
        // its parts to bands that reach that edge).
        if (! area.isEmpty())
        {
            const auto bounds = area.getBounds();
            area.add ({ getWidth() - 1, bounds.getY(), 1, bounds.getHeight() });
        }
        // Each shape painted is clipped against every piece: the fewer, the cheaper.
        area.consolidate();
    }
    shown = std::move (now);
    return area;
}
