/*
 * Paints the sequencer editor's whole face. paint first decides which machine state to draw: it
 * takes a fresh snapshot into shown when the clip covers the whole editor, or when no valid
 * snapshot exists, and otherwise reuses the last one. It then calls the section painters in a
 * fixed order, so each later section draws over the earlier ones, and it finishes with a tint over
 * everything while a drag hovers. Each section first tests its area against the clip, through
 * visible or a Confined scope, and skips drawing that could not reach the pixels being repainted.
 * Hover effects come from mousePos and the hovered and selected indices. Values come from the
 * processor's parameters, read when the paint runs.
 */
#include "editor/PluginEditor.h"

#include "editor/SmallFont.h"
#include "pattern/Growth.h"
#include "processor/PluginProcessor.h"
#include "processor/TrackSlots.h"

#include <cmath>

namespace
{
// Used to fill the face and as the letter colour on lit mute and solo buttons, which makes the
// letter look cut out of the white disc.
const juce::Colour background (0xFF0B0B0B);

// White at an alpha byte, or at a fraction of full white.
void ink (juce::Graphics& g, int alphaByte)
{
    // Clamping to 0–255 turns out-of-range alphas into fully clear or fully opaque white. A ripple
    // past half its life, for example, yields a negative alpha and draws nothing.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::jlimit (0, 255, alphaByte)));
}

// Rounds a 0–1 fraction onto the alpha byte, so 0.5 gives 128. Fractions above 1 clamp to opaque
// in ink.
void inkf (juce::Graphics& g, float alpha)
{
    ink (g, juce::roundToInt (alpha * 255.0f));
}

void disc (juce::Graphics& g, float x, float y, float radius)
{
    g.fillEllipse (x - radius, y - radius, radius * 2.0f, radius * 2.0f);
}

void ring (juce::Graphics& g, float x, float y, float radius, float thickness)
{
    g.drawEllipse (x - radius, y - radius, radius * 2.0f, radius * 2.0f, thickness);
}

void line (juce::Graphics& g, float x0, float y0, float x1, float y1, float thickness)
{
    g.drawLine (x0, y0, x1, y1, thickness);
}

void text (juce::Graphics& g, const juce::String& s, float x, float y, float w, float h, juce::Justification j)
{
    g.drawText (s, juce::Rectangle<float> (x, y, w, h), j, true);
}

void triangle (juce::Graphics& g, float x0, float y0, float x1, float y1, float x2, float y2)
{
    juce::Path path;
    path.addTriangle (x0, y0, x1, y1, x2, y2);
    g.fillPath (path);
}

// Whether anything drawn within the area can reach the pixels being painted: drawing outside
// them would change nothing, so it is left out.
bool visible (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Widens the area by 2 on every side and rounds it out to whole pixels before testing it
    // against the clip.
    return g.clipRegionIntersects (area.expanded (2.0f).getSmallestIntegerContainer());
}

// Drawing confined to a band that holds all of it, from its left edge to the right edge of the
// face, while this lives: the renderer then clips each shape against that band alone rather than
// against everything being repainted, which costs far less when many small parts are. No pixel
// changes: the shapes lie wholly inside, and the renderer smooths a shape that crosses the right
// edge of what it paints a little differently there, so that edge stays where a whole paint has it.
struct Confined
{
    // Members initialise in declaration order, so the graphics state is saved before
    // reduceClipRegion narrows the clip. The destructor restores it when the scope ends. visible
    // is false when the band misses the current clip entirely.
    Confined (juce::Graphics& g, juce::Rectangle<float> area, int faceRight)
        : state (g), visible (g.reduceClipRegion (area.expanded (2.0f).getSmallestIntegerContainer().withRight (faceRight)))
    {
    }
    juce::Graphics::ScopedSaveState state;
    bool visible;
};

// Bounds are inclusive and are given as two x edges then two y edges, not as a position and size.
bool inside (juce::Point<float> p, float x0, float x1, float y0, float y1)
{
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

// Gives the step spacing of the beat lines for a rate index. Rate 0 gives 2, rates 1 and 2 give 4,
// and every other rate gives 3. This matches the numbering in countLabel.
int beatEvery (int rate)
{
    return rate == 0 ? 2 : (rate <= 2 ? 4 : 3);
}

// The mark of a step effect around p, the point above the hit.
void effectMark (juce::Graphics& g, int code, juce::Point<float> p)
{
    // Codes 1–3 draw code+1 dots spaced 4 apart and centred on p. Code 2, for example, gives
    // offsets −4, 0 and 4. Code 4 draws five bars whose bottoms align at p.y+4 and whose heights
    // rise from 2 to 6.8. Code 0 and unknown codes draw nothing.
    switch (code)
    {
        case 1: case 2: case 3:
            for (int k = 0; k <= code; ++k)
                disc (g, p.x + 4.0f * ((float) k - (float) code / 2.0f), p.y, 1.2f);
            break;
        case 4:
            for (int k = 0; k < 5; ++k)
            {
                const auto height = 2.0f + 1.2f * (float) k;
                g.fillRect (p.x - 8.0f + 4.0f * (float) k, p.y + 4.0f - height, 1.6f, height);
            }
            break;
        case 5:
            g.fillEllipse (p.x - 8.0f, p.y - 1.0f, 2.4f, 2.4f);
            g.fillEllipse (p.x - 3.0f, p.y - 1.6f, 3.4f, 3.4f);
            break;
        case 6:
        {
            juce::Path zigzag;
            zigzag.startNewSubPath (p.x - 8.0f, p.y + 2.0f);
            zigzag.lineTo (p.x - 4.0f, p.y - 2.0f);
            zigzag.lineTo (p.x, p.y + 2.0f);
            zigzag.lineTo (p.x + 4.0f, p.y - 2.0f);
            zigzag.lineTo (p.x + 8.0f, p.y + 2.0f);
            g.strokePath (zigzag, juce::PathStrokeType (1.1f));
            break;
        }
        case 7:
            g.fillRect (p.x - 4.0f, p.y - 0.5f, 8.0f, 1.4f);
            break;
        case 8:
            triangle (g, p.x - 3.5f, p.y + 2.5f, p.x + 3.5f, p.y + 2.5f, p.x, p.y - 3.0f);
            break;
        case 9:
            triangle (g, p.x - 3.5f, p.y - 2.5f, p.x + 3.5f, p.y - 2.5f, p.x, p.y + 3.0f);
            break;
        default:
            break;
    }
}

// The drum's glyph centred on (62, y), sized by z.
void trackGlyph (juce::Graphics& g, int track, float y, float z)
{
    constexpr float x = 62.0f;
    // Only the radii and extents scale with z. Stroke widths, the centre dot and the x positions
    // of the multi-part glyphs stay fixed.
    switch (track)
    {
        case 0: disc (g, x, y, 9.0f * z); break;
        case 1: ring (g, x, y, 9.0f * z, 1.4f); disc (g, x, y, 1.8f); break;
        case 2: for (auto cx : { 55.0f, 62.0f, 69.0f }) disc (g, cx, y, 2.0f * z); break;
        case 3: for (auto cx : { 54.0f, 62.0f, 70.0f }) ring (g, cx, y, 3.0f * z, 1.1f); break;
        case 4: ring (g, x, y, 9.0f * z, 1.2f); ring (g, x, y, 4.5f * z, 1.2f); break;
        case 5:
            for (auto left : { 54.0f, 60.0f, 66.0f })
                line (g, left, y + 6.0f * z, left + 4.0f, y - 6.0f * z, 1.5f);
            break;
        case 6:
            line (g, x - 6.0f * z, y, x + 6.0f * z, y, 1.5f);
            line (g, x, y - 6.0f * z, x, y + 6.0f * z, 1.5f);
            break;
        default:
        {
            // The half side is 7.5z divided by √2, so the square's corners touch a circle of
            // radius 7.5z. The square fits the same footprint as the round glyphs.
            const auto h = 0.7071f * 7.5f * z;
            g.drawRect (juce::Rectangle<float> (x - h, y - h, 2.0f * h, 2.0f * h), 1.3f);
            break;
        }
    }
}
} // namespace

// Numbers each beat and labels the steps between beats. Rate 0 numbers even steps, so step 6 gives
// 6/2%4+1 = 4, and odd steps read "&". Rates 1 and 2 number every fourth step, so step 5 gives
// sixteenths[1]. Other rates number every third step: step 9 gives 4, step 7 gives "t" and step 8
// gives "l".
juce::String GreelAudioProcessorEditor::countLabel (int step, int rate)
{
    static const char* const sixteenths[] = { "", "e", "&", "a" };
    if (rate == 0)
        return step % 2 == 0 ? juce::String (step / 2 % 4 + 1) : juce::String ("&");
    if (rate == 1 || rate == 2)
        return step % 4 == 0 ? juce::String (step / 4 + 1) : juce::String (sixteenths[step % 4]);
    if (step % 3 == 0)
        return juce::String (step / 3 % 4 + 1);
    return step % 3 == 1 ? "t" : "l";
}

// A name of 12 or more characters is cut to its first 10 and followed by the appended marker. An
// 11-character name is kept whole.
juce::String GreelAudioProcessorEditor::voiceBoxName (const juce::String& name)
{
    if (name.length() >= 12)
        return name.substring (0, 10) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    return name;
}

void GreelAudioProcessorEditor::paint (juce::Graphics& g)
{
    // A paint of the whole face shows the machine as it is now; a paint of a part shows the
    // moment the rest of the screen shows, which the timer's last look took.
    if (! shown.valid || g.getClipBounds().contains (getLocalBounds()))
        shown = capture();

    // Filling everything first means the sections below never have to clear their own areas.
    g.fillAll (background);
    // Length and grow are read once here and passed to paintGrid, so every row of one paint uses
    // the same values.
    const auto length = (int) processor.lengthParam->load();
    const auto grow = processor.growParam->load();
    const auto s = shown.step;
    const auto bar = shown.bar;
    // Resets the glow floor that each pad's own paint uses when it is neither hovered nor dragged.
    for (auto* pads : { &trackPads, &globalPads })
        for (auto& pad : *pads)
            pad->glowFloor = 0.45f;

    if (visible (g, { 24.0f, 16.0f, 140.0f, 18.0f }))
    {
        g.setFont (greel::small (13.0f, 0.45f));
        ink (g, 0x4C);
        text (g, "greel", 24.0f, 16.0f, 140.0f, 18.0f, juce::Justification::centredLeft);
    }

    // Order matters: ripples and glyphs draw over the grid, and the drag tint below covers
    // everything.
    paintGrid (g, length, grow, s, bar);
    paintRipples (g);
    paintTrackGlyphs (g);
    paintVoiceSelector (g);
    paintMuteSolo (g);
    paintDropTarget (g);
    paintTransport (g, s);
    paintTextButtons (g);

    // The tint spans the whole clip, so every region repainted while a drag hovers is dimmed
    // alike.
    if (dragOver)
    {
        ink (g, 0x14);
        g.fillAll();
    }
}

void GreelAudioProcessorEditor::paintGrid (juce::Graphics& g, int length, float grow, int s, int bar)
{
    // Only a step in 0–15 gets the column highlight, so a negative step draws none. The column
    // runs 6 pixels above the first row to 6 below the eighth.
    if (s >= 0 && s < 16)
    {
        ink (g, 0x0B);
        g.fillRect (gridX + (float) s * cellW, gridY - 6.0f, cellW, 8.0f * cellH + 12.0f);
    }

    // The rate parameter is a float. It is rounded and clamped so it can safely index the label
    // and beat-spacing tables.
    const auto rate = juce::jlimit (0, 4, juce::roundToInt (processor.rateParam->load()));
    g.setFont (greel::small (9.0f, 0.1f));
    for (int i = 0; i < 16; ++i)
    {
        const auto label = countLabel (i, rate);
        const auto numbered = label.containsOnly ("0123456789");
        if (! visible (g, { gridX + (float) i * cellW - 1.0f, gridY - 22.0f, cellW + 1.0f, 12.0f }))
            continue;
        ink (g, i == hoveredStep ? 0xE6 : (numbered ? 0x80 : 0x38));
        // Positions are truncated to whole pixels, so each label sits on the pixel grid wherever
        // cellW puts the column. The beat lines below are truncated the same way.
        text (g, label, (float) (int) (gridX + (float) i * cellW), (float) ((int) gridY - 22), (float) (int) cellW,
              12.0f, juce::Justification::centred);
    }

    ink (g, 0x0D);
    const auto every = beatEvery (rate);
    // Lines start at the first beat, not at step 0. Rate 0 gives 7 lines (steps 2 to 14), and a
    // spacing of 3 gives 5 lines (steps 3 to 15).
    for (int v = every; v < 16; v += every)
        g.fillRect ((float) (int) (gridX + (float) v * cellW), gridY - 8.0f, 1.0f, 8.0f * cellH + 12.0f);

    greel::GreelCell grown[16];
    for (int t = 0; t < greel::numTracks; ++t)
    {
        // A muted row is drawn at 35% of its alpha throughout, including arcs, hits and empty
        // dots.
        const auto m = processor.muteParams[t]->load() > 0.5f ? 0.35f : 1.0f;
        const auto cy = gridY + ((float) t + 0.5f) * cellH;
        // A row's arcs reach at most 0.08 x 15 cells above its curves' ends.
        const auto arcsRise = 5.0f + 11.0f + 0.08f * 15.0f * cellW;
        // A row whose arcs and circles all miss the clip skips greelBar as well as its drawing.
        if (! visible (g, { gridX, cy - arcsRise, 16.0f * cellW, arcsRise + 0.5f * cellH }))
            continue;
        // Fills grown with this row's grown hits for the shown bar. Each entry carries a velocity
        // and the parent step it came from.
        greel::greelBar (processor.pattern, t, bar, length, grow, grown);

        for (int j = 0; j < 16; ++j)
        {
            const auto cx = gridX + ((float) j + 0.5f) * cellW;
            const auto v = processor.pattern.cell (t, j);
            const auto now = j == s;
            // A grown hit is drawn only where the pattern itself has no hit, the grown velocity is
            // positive, a parent exists and the step lies within the length.
            const auto grownHere = v < 1 && grown[j].velocity > 0.0f && grown[j].parent >= 0 && j < length;

            // An arc is drawn only to a parent on an earlier step. It rises 0.08 pixels per pixel
            // of span, so a span of 120 pixels peaks 5 + 11 + 9.6 = 25.6 above the row centre.
            if (grownHere && grown[j].parent < j)
            {
                const auto fx = gridX + ((float) grown[j].parent + 0.5f) * cellW;
                const auto top = cy - 5.0f - 11.0f - 0.08f * std::abs (cx - fx);
                // This Confined lives only for the if block, so its clip is restored before the
                // hit's own Confined narrows the clip again.
                const Confined confined (g, { fx, top, cx - fx, cy - 4.0f - top }, getWidth());
                if (confined.visible)
                {
                    juce::Path arc;
                    arc.startNewSubPath (fx, cy - 5.0f);
                    arc.quadraticTo ((fx + cx) / 2.0f, top, cx, cy - 4.0f);
                    // The arc into the current step is 2.2 times as bright.
                    inkf (g, m * 0.16f * (now ? 2.2f : 1.0f));
                    g.strokePath (arc, juce::PathStrokeType (0.9f));
                }
            }

            // The hit, its effect mark and the hover ring stay within 12 of the centre and 18 above it.
            const Confined confined (g, { cx - 12.0f, cy - 18.0f, 24.0f, 30.0f }, getWidth());
            if (! confined.visible)
                continue;
            if (v >= 1)
            {
                // Velocity maps onto both size and brightness. 127 gives radius 9.5 and alpha
                // 0.95; 64 gives about 6.5 and 0.73. The current step adds 1.8 to the radius.
                const auto level = (float) v / 127.0f;
                inkf (g, (level * 0.45f + 0.5f) * m * (j < length ? 1.0f : 0.4f) * (now ? 1.0f : 0.92f));
                disc (g, cx, cy, level * 6.0f + 3.5f + (now ? 1.8f : 0.0f));
                // Effect marks sit 13 above the centre and appear only on real hits, never on
                // grown ones.
                if (const auto code = processor.pattern.effect (t, j); code != 0)
                {
                    inkf (g, m * 0.75f);
                    effectMark (g, code, { cx, cy - 13.0f });
                }
            }
            else if (grownHere)
            {
                const auto gv = grown[j].velocity;
                // Grown rings scale with the grown velocity, from radius 2.8 up to 11.2 at
                // velocity 1.
                inkf (g, (gv * 0.45f + 0.3f) * m * (now ? 1.5f : 1.0f));
                ring (g, cx, cy, 8.4f * gv + 2.8f, 1.0f);
            }
            else
            {
                // Empty-cell emphasis uses every fourth step whatever the rate, unlike the beat
                // lines above.
                const auto beat = j % 4 == 0;
                inkf (g, (j < length ? 1.0f : 0.4f) * (beat ? 0.26f : 0.14f) * m);
                disc (g, cx, cy, beat ? 2.0f : 1.4f);
            }

            // The hover ring is drawn last, so it lies over whatever the cell shows.
            if (t == hoveredRow && j == hoveredStep)
            {
                ink (g, 0x47);
                ring (g, cx, cy, 9.0f, 0.9f);
            }
        }
    }
}

void GreelAudioProcessorEditor::paintRipples (juce::Graphics& g)
{
    // A ripple's radius grows 52 pixels per unit of age from 6, and its alpha falls to zero at age
    // 0.5. At age 0.25, for example, the radius is 19 and the fade factor is 0.5. A ripple whose
    // step lies outside 0–15 is centred on the glyph column at x 62.
    for (const auto& r : ripples)
    {
        const auto onGrid = r.step >= 0 && r.step < 16;
        const auto x = onGrid ? gridX + ((float) r.step + 0.5f) * cellW : 62.0f;
        const auto y = gridY + ((float) r.track + 0.5f) * cellH;
        const auto radius = r.age * 2.0f * 26.0f + 6.0f;
        const Confined confined (g, { x - radius - 0.5f, y - radius - 0.5f, 2.0f * radius + 1.0f, 2.0f * radius + 1.0f }, getWidth());
        if (! confined.visible)
            continue;
        // Grown ripples are drawn at 0.22 against 0.38 for played ones.
        inkf (g, (r.velocity * 0.6f + 0.4f) * (1.0f - 2.0f * r.age) * (r.grown ? 0.22f : 0.38f));
        ring (g, x, y, r.age * 2.0f * 26.0f + 6.0f, 1.0f);
    }
}

void GreelAudioProcessorEditor::paintTrackGlyphs (juce::Graphics& g)
{
    for (int t = 0; t < greel::numTracks; ++t)
    {
        const auto y = gridY + ((float) t + 0.5f) * cellH;
        // The glyph, its slash, its label and its sound's dot.
        const Confined confined (g, { 32.0f, y - 16.0f, 60.0f, 36.0f }, getWidth());
        if (! confined.visible)
            continue;
        // The level from the snapshot both enlarges the glyph (level 1 gives z 1.25) and adds up
        // to 0.3 to its alpha, capped at 1.
        const auto level = shown.levels[(size_t) t];
        const auto z = 1.0f + 0.25f * level;
        const auto selected = t == selectedTrack;
        const auto hovered = t == hoveredTrack;
        // Selected beats hovered, and both beat the resting 0.45. A muted track keeps 35% of that
        // share.
        const auto w = selected ? 0.95f : (hovered ? 0.8f : 0.45f);
        const auto muted = processor.muteParams[t]->load() > 0.5f;

        inkf (g, juce::jmin (1.0f, 0.3f * level + (muted ? w * 0.35f : w)));
        trackGlyph (g, t, y, z);

        if (muted)
        {
            ink (g, 0x73);
            line (g, 50.0f, y + 8.0f, 74.0f, y - 12.0f, 1.0f);
        }

        if (hovered || selected)
        {
            g.setFont (greel::small (8.0f, 0.2f));
            ink (g, selected ? 0x8C : 0xCC);
            text (g, greel::trackNames[t], 32.0f, (float) ((int) y + 9), 60.0f, 10.0f, juce::Justification::centred);

            // The dot needs both a loaded sound and a voice value of 6 or more, the range in which
            // the voice selector shows a sample or "RECORDING".
            if (hasUserSound (t) && processor.voiceParams[t]->load() >= 6.0f)
            {
                ink (g, 0x80);
                g.fillEllipse (77.0f, y - 15.0f, 3.0f, 3.0f);
            }
        }
    }
}

void GreelAudioProcessorEditor::paintVoiceSelector (juce::Graphics& g)
{
    // Skips the whole selector, name, arrows and remove cross, unless its box reaches the clip.
    if (! visible (g, { 237.5f, 411.0f, 74.0f, 41.0f }))
        return;
    const auto t = selectedTrack;
    g.setFont (greel::small (8.0f, 0.2f));
    ink (g, 0x66);
    text (g, greel::trackNames[t], 238.0f, 412.0f, 72.0f, 11.0f, juce::Justification::centred);

    const auto v = juce::roundToInt (processor.voiceParams[t]->load());
    const auto ownSound = processor.trackKits[t] != nullptr;
    juce::String name;
    if (v <= 5)
    {
        // Voices 0–5 are built-in names, with negative values clamped to 0. Names longer than 6
        // characters get the smaller font.
        name = GreelAudioProcessor::voiceName (t, juce::jmax (0, v));
        g.setFont (greel::small (name.length() <= 6 ? 11.0f : 8.5f, 0.1f));
    }
    else
    {
        name = ownSound ? processor.trackSampleNames[t] : juce::String ("RECORDING");
        g.setFont (greel::small (8.5f, 0.1f));
    }
    name = voiceBoxName (name);

    // Hovering anywhere on the box brightens the name. Each half of the box separately brightens
    // its own arrow.
    ink (g, inside (mousePos, 237.5f, 309.5f, 412.0f, 452.0f) ? 0xFF : 0xCC);
    text (g, name, 252.0f, 424.0f, 44.0f, 28.0f, juce::Justification::centred);

    ink (g, inside (mousePos, 237.5f, 273.5f, 412.0f, 452.0f) ? 0xF2 : 0x66);
    triangle (g, 245.5f, 438.0f, 250.5f, 434.0f, 250.5f, 442.0f);
    ink (g, inside (mousePos, 273.5f, 309.5f, 412.0f, 452.0f) ? 0xF2 : 0x66);
    triangle (g, 301.5f, 438.0f, 296.5f, 434.0f, 296.5f, 442.0f);

    // The cross in the top-right corner is drawn only when the track has its own sound loaded.
    if (ownSound)
    {
        ink (g, inside (mousePos, 297.5f, 311.5f, 411.0f, 425.0f) ? 0xF2 : 0x66);
        line (g, 301.5f, 415.0f, 307.5f, 421.0f, 1.4f);
        line (g, 301.5f, 421.0f, 307.5f, 415.0f, 1.4f);
    }
}

void GreelAudioProcessorEditor::paintMuteSolo (juce::Graphics& g)
{
    g.setFont (greel::small (7.5f, 0.1f));
    // The row comes from the mouse height alone, within x 20–760. floor makes positions above the
    // grid negative, so they match no row.
    const auto mouseRow = mousePos.x >= 20.0f && mousePos.x <= 760.0f
                              ? (int) std::floor ((mousePos.y - gridY) / cellH)
                              : -1;

    for (int t = 0; t < greel::numTracks; ++t)
    {
        const auto y = gridY + ((float) t + 0.5f) * cellH;
        const auto rowHovered = mouseRow == t;
        if (! visible (g, { 681.0f, y - 7.0f, 66.0f, 14.0f }))
            continue;

        struct Button
        {
            float x;
            const char* letter;
            bool on;
        };
        const Button buttons[] = { { 688.0f, "M", processor.muteParams[t]->load() > 0.5f },
                                   { 714.0f, "S", processor.soloParams[t]->load() > 0.5f } };
        for (const auto& b : buttons)
        {
            // A button that is off shows only while its row is hovered. A lit one always shows.
            if (! rowHovered && ! b.on)
                continue;
            const auto close = mousePos.getDistanceFrom ({ b.x, y }) < 10.0f;
            const juce::Rectangle<float> circle (b.x - 6.5f, y - 6.5f, 13.0f, 13.0f);
            // A lit button is a filled disc with its letter in the background colour. An unlit one
            // is a ring that brightens within 10 pixels of the mouse.
            if (b.on)
            {
                ink (g, 0xE5);
                g.fillEllipse (circle);
                g.setColour (background);
            }
            else
            {
                ink (g, close ? 0x99 : 0x38);
                g.drawEllipse (circle, 1.0f);
                ink (g, close ? 0xE5 : 0x66);
            }
            text (g, b.letter, b.x - 7.0f, (float) ((int) y - 6), 14.0f, 12.0f, juce::Justification::centred);
        }

        // The third round button, with its cross at x 740, appears only on the hovered row.
        if (rowHovered)
        {
            ink (g, mousePos.getDistanceFrom ({ 740.0f, y }) < 10.0f ? 0xF2 : 0x47);
            g.drawEllipse (733.5f, y - 6.5f, 13.0f, 13.0f, 1.0f);
            line (g, 737.5f, y - 2.5f, 742.5f, y + 2.5f, 1.0f);
            line (g, 737.5f, y + 2.5f, 742.5f, y - 2.5f, 1.0f);
        }
    }
}

void GreelAudioProcessorEditor::paintDropTarget (juce::Graphics& g)
{
    // An index outside the tracks, such as a negative one when nothing is being dropped, draws
    // nothing.
    if (dropTrack < 0 || dropTrack >= greel::numTracks)
        return;
    const auto top = gridY + (float) dropTrack * cellH;
    ink (g, 0x1A);
    // The band runs from x 30 to 8 pixels past the grid's right edge (30 + 16·cellW + gridX − 22).
    g.fillRoundedRectangle (30.0f, top + 2.0f, 16.0f * cellW + gridX - 22.0f, cellH - 4.0f, 8.0f);
    g.setFont (greel::small (10.0f, 0.25f));
    ink (g, 0xD9);
    text (g, juce::String ("A SAMPLE FOR ") + greel::trackNames[dropTrack], (float) (int) gridX, (float) (int) top,
          (float) (int) (16.0f * cellW), (float) (int) cellH, juce::Justification::centred);
}

void GreelAudioProcessorEditor::paintTransport (juce::Graphics& g, int s)
{
    // The play button, the tempo box and the rate box.
    if (! visible (g, { 47.0f, 417.0f, 183.0f, 30.0f }))
        return;
    const auto synced = processor.shownSync.load();
    const auto tempoHovered = inside (mousePos, 102.5f, 162.5f, 421.0f, 443.0f);
    const juce::Rectangle<float> tempoBox (102.5f, 421.0f, 60.0f, 22.0f);
    // In sync mode the box is filled and reads "SYNC". Otherwise it reads "FREE" and the rounded
    // tempo.
    if (synced)
    {
        ink (g, 0x29);
        g.fillRoundedRectangle (tempoBox, 8.0f);
    }
    ink (g, tempoHovered ? 0xCC : (synced ? 0x66 : 0x4C));
    g.drawRoundedRectangle (tempoBox, 8.0f, 1.0f);
    g.setFont (greel::small (9.0f, 0.2f));
    inkf (g, tempoHovered ? 1.0f : (synced ? 0.85f : 0.6f));
    const auto tempoText = synced ? juce::String ("SYNC")
                                  : "FREE " + juce::String (juce::roundToInt (processor.tempoParam->load()));
    text (g, tempoText, 102.0f, 421.0f, 60.0f, 22.0f, juce::Justification::centred);

    const auto rateHovered = inside (mousePos, 177.0f, 229.0f, 421.0f, 443.0f);
    ink (g, rateHovered ? 0xCC : 0x4C);
    g.drawRoundedRectangle (177.0f, 421.0f, 52.0f, 22.0f, 8.0f, 1.0f);
    inkf (g, rateHovered ? 1.0f : 0.7f);
    // Clamped to 0–4 before indexing rateNames, as in paintGrid.
    const auto rate = juce::jlimit (0, 4, juce::roundToInt (processor.rateParam->load()));
    text (g, greel::rateNames[rate], 177.0f, 421.0f, 52.0f, 22.0f, juce::Justification::centred);

    const auto patternOn = processor.patternParam->load() > 0.5f;
    // Playback counts as running when the pattern is on and either a step is showing or the run
    // parameter is set. Running shows two pause bars, and stopped shows a play triangle.
    const auto running = patternOn && (s >= 0 || processor.runParam->load() > 0.5f);
    ink (g, ! patternOn ? 0x47 : (running ? 0xE5 : 0x7F));
    g.drawEllipse (48.0f, 418.0f, 28.0f, 28.0f, 1.3f);
    if (running)
    {
        g.fillRect (juce::Rectangle<float> (57.0f, 427.0f, 3.5f, 10.0f));
        g.fillRect (juce::Rectangle<float> (63.5f, 427.0f, 3.5f, 10.0f));
    }
    else
    {
        triangle (g, 58.0f, 426.0f, 58.0f, 438.0f, 68.5f, 432.0f);
    }
    // A diagonal slash across the button marks the pattern as off.
    if (! patternOn)
        line (g, 52.0f, 442.0f, 72.0f, 422.0f, 1.3f);
}

void GreelAudioProcessorEditor::paintTextButtons (juce::Graphics& g)
{
    if (! visible (g, { 230.0f, 12.0f, 506.0f, 22.0f }))
        return;
    g.setFont (greel::small (9.0f, 0.22f));
    // FILE stays bright while the browser is open, not only on hover.
    ink (g, inside (mousePos, 650.0f, 736.0f, 12.0f, 34.0f) || browserOpen ? 0xF2 : 0x52);
    text (g, "FILE", 650.0f, 12.0f, 86.0f, 22.0f, juce::Justification::centredRight);
    ink (g, inside (mousePos, 230.0f, 280.0f, 12.0f, 34.0f) ? 0xF2 : 0x52);
    text (g, "CLEAR", 230.0f, 12.0f, 50.0f, 22.0f, juce::Justification::centredLeft);
    ink (g, inside (mousePos, 286.0f, 348.0f, 12.0f, 34.0f) ? 0xF2 : 0x52);
    text (g, "CLASSIC", 286.0f, 12.0f, 62.0f, 22.0f, juce::Justification::centredLeft);
}
