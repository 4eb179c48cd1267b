// What the screen shows, read back from pixels of a software-rendered image.
#include "ScreenRig.h"

#include <gtest/gtest.h>

using namespace screen;

namespace
{
constexpr float backgroundGrey = 11.0f; // 0xFF0B0B0B

// The grey that white at this alpha gives over the background, where a shape covers a whole pixel.
float over (float alpha)
{
    // This is a plain alpha blend of white over the background grey. For example, alpha 0.26 gives
    // 11 + 0.26 * 244 ≈ 74.4.
    return backgroundGrey + alpha * (255.0f - backgroundGrey);
}

// A planted hit's alpha before the mute, length and playhead factors.
float hitAlpha (int velocity)
{
    // Velocity maps linearly onto 0.5..0.95; for example, 112 gives 0.8969.
    return (float) velocity / 127.0f * 0.45f + 0.5f;
}

struct Screen
{
    juce::Image image;

    explicit Screen (GreelAudioProcessorEditor& editor, bool withChildren = false)
        : image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType())
    {
        juce::Graphics g (image);
        // With children the browser panel and other child components are painted too; otherwise
        // only the editor's own drawing is.
        if (withChildren)
            editor.paintEntireComponent (g, false);
        else
            editor.paint (g);
    }

    // Only the red channel is read, standing for the grey level of the pixel.
    float grey (float x, float y) const { return (float) image.getPixelAt ((int) x, (int) y).getRed(); }
    float atCell (int row, int step) const
    {
        const auto c = cellCentre (row, step);
        return grey (c.x, c.y);
    }
};

// Nothing grows, so only planted hits and empty dots are on the grid.
struct PlainRig : Rig
{
    PlainRig() { set ("grow", 0.0f); }
};
} // namespace

TEST (EditorDrawing, PlantedCellsAreBrightAndEmptyCellsDim)
{
    PlainRig rig;
    const Screen screen (rig.editor);

    // Velocity 112 gives alpha 0.8969 * 0.92 = 0.825, so the cell reads about 11 + 0.825 * 244 ≈
    // 212.
    EXPECT_NEAR (screen.atCell (0, 0), over (hitAlpha (112) * 0.92f), 3.0f);
    EXPECT_NEAR (screen.atCell (1, 4), over (hitAlpha (100) * 0.92f), 3.0f);
    EXPECT_NEAR (screen.atCell (3, 15), over (hitAlpha (70) * 0.92f), 3.0f);
    EXPECT_NEAR (screen.atCell (1, 0), over (0.26f), 3.0f) << "an empty beat step";
    EXPECT_LT (screen.atCell (1, 1), over (0.14f) + 3.0f) << "an empty off-beat step";
    // Coarse bounds on top of the exact checks keep a hit and an empty step clearly apart.
    EXPECT_GT (screen.atCell (1, 4), 180.0f);
    EXPECT_LT (screen.atCell (1, 0), 80.0f);
}

TEST (EditorDrawing, AMutedRowIsDrawnAtAThirdOfItsBrightness)
{
    PlainRig rig;
    rig.set ("mute1", 1.0f);
    const Screen screen (rig.editor);

    // A muted row scales both hits and empty dots by 0.35; the other rows keep full brightness.
    EXPECT_NEAR (screen.atCell (1, 4), over (hitAlpha (100) * 0.92f * 0.35f), 3.0f);
    EXPECT_NEAR (screen.atCell (1, 0), over (0.26f * 0.35f), 3.0f);
    EXPECT_NEAR (screen.atCell (0, 4), over (hitAlpha (112) * 0.92f), 3.0f) << "the kick row is not muted";
    EXPECT_LT (screen.atCell (1, 4), screen.atCell (0, 4) - 100.0f);
}

TEST (EditorDrawing, StepsBeyondTheLengthAreDimmed)
{
    PlainRig rig;
    // With length 12, steps 12..15 are dimmed by 0.4, while steps below 12 keep full brightness.
    rig.set ("length", 12.0f);
    const Screen screen (rig.editor);

    EXPECT_NEAR (screen.atCell (2, 10), over (hitAlpha (80) * 0.92f), 3.0f);
    EXPECT_NEAR (screen.atCell (2, 14), over (hitAlpha (80) * 0.92f * 0.4f), 3.0f);
    EXPECT_NEAR (screen.atCell (3, 15), over (hitAlpha (70) * 0.92f * 0.4f), 3.0f);
    EXPECT_NEAR (screen.atCell (4, 12), over (0.26f * 0.4f), 3.0f);
    EXPECT_NEAR (screen.atCell (4, 8), over (0.26f), 3.0f);
}

TEST (EditorDrawing, NothingGrowsBeyondTheLength)
{
    Rig rig;
    rig.set ("grow", 1.0f);
    rig.set ("length", 8.0f);
    // Row 5 is cleared and given a single hit at step 6, so anything new drawn in that row can
    // only come from that hit.
    for (int s = 0; s < 16; ++s)
        rig.machine.pattern.setCell (5, s, 0);
    rig.machine.pattern.setCell (5, 6, 120);
    const Screen grownScreen (rig.editor);

    rig.set ("grow", 0.0f);
    const Screen plainScreen (rig.editor);

    // A grown ring passes 8.4 g + 2.8 from the centre; compare a band around each empty cell.
    auto band = [] (const Screen& s, int step)
    {
        const auto c = cellCentre (5, step);
        float sum = 0.0f;
        for (int dx = -12; dx <= 12; ++dx)
            for (int dy = -12; dy <= 12; ++dy)
                sum += s.grey (c.x + (float) dx, c.y + (float) dy);
        return sum;
    };
    bool grewInside = false;
    for (int s = 0; s < 8; ++s)
        if (s != 6 && band (grownScreen, s) > band (plainScreen, s) + 50.0f)
            grewInside = true;
    EXPECT_TRUE (grewInside) << "with everything growing, something grows from the clap within the length";
    // Beyond length 8 the sums must be exactly equal, so not a single pixel may change there.
    for (int s = 8; s < 16; ++s)
        EXPECT_EQ (band (grownScreen, s), band (plainScreen, s)) << "step " << s;
}

TEST (EditorDrawing, ThePlayheadColumnIsLighterWhilePlayingAndAbsentWhenStopped)
{
    PlainRig rig;
    const auto column = [] (int step) { return cellCentre (0, step).x; };
    // Row 0's band starts at y 82, so this probe is 4 px above the grid.
    const float aboveGrid = 82.0f - 4.0f;

    {
        const Screen stopped (rig.editor);
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ (stopped.grey (column (s), aboveGrid), backgroundGrey) << s;
        EXPECT_NEAR (stopped.atCell (1, 4), over (hitAlpha (100) * 0.92f), 3.0f);
    }

    // Setting the shown step to 4 is what makes the editor draw a playhead there.
    rig.machine.shownStep.store (4);
    const Screen playing (rig.editor);
    EXPECT_NEAR (playing.grey (column (4), aboveGrid), over (0x0B / 255.0f), 1.5f);
    EXPECT_NEAR (playing.grey (column (4), 300.0f), over (0x0B / 255.0f), 1.5f) << "between the rows";
    EXPECT_EQ (playing.grey (column (3), aboveGrid), backgroundGrey);
    EXPECT_EQ (playing.grey (column (5), aboveGrid), backgroundGrey);
    // The hit under the playhead drops the 0.92 factor that every other hit carries.
    EXPECT_NEAR (playing.atCell (1, 4), over (hitAlpha (100)), 3.0f) << "the sounding hit is drawn at full alpha";
}

TEST (EditorDrawing, TheOpenBrowserFillsX760To1010)
{
    PlainRig rig;
    {
        const Screen closed (rig.editor, true);
        EXPECT_EQ (closed.image.getWidth(), 760);
    }

    // Opening the browser widens the editor from 760 to 1010.
    rig.editor.setBrowserOpen (true);
    const Screen open (rig.editor, true);
    ASSERT_EQ (open.image.getWidth(), 1010);
    EXPECT_EQ (open.grey (759, 300), backgroundGrey);
    // Column 760 is the panel's edge line, drawn over the panel's grey of 14; past it the panel is
    // plain 14.
    EXPECT_NEAR (open.grey (760, 300), 14.0f + 0x12 / 255.0f * (255.0f - 14.0f), 1.5f) << "the panel's edge line";
    for (int x : { 770, 880, 1009 })
        EXPECT_EQ (open.grey ((float) x, 330), 14.0f) << "the panel's own background at " << x;
}

TEST (EditorDrawing, DraggingSomethingOverTheScreenLightensIt)
{
    PlainRig rig;
    // Entering a file drag turns on a highlight that lightens the whole screen, even far from the
    // grid.
    rig.editor.fileDragEnter ({ "/tmp/a.wav" }, 400, 300);
    const Screen screen (rig.editor);
    EXPECT_NEAR (screen.grey (740, 500), over (0x14 / 255.0f), 1.5f);
}

TEST (EditorText, CountLabelsFollowTheRate)
{
    // Labels repeat in groups of two, four or three steps. With rates 3 and 4, the 16 steps end
    // partway through a group at "1 t l 2".
    auto labels = [] (int rate)
    {
        juce::StringArray out;
        for (int i = 0; i < 16; ++i)
            out.add (GreelAudioProcessorEditor::countLabel (i, rate));
        return out.joinIntoString (" ");
    };
    EXPECT_EQ (labels (0), "1 & 2 & 3 & 4 & 1 & 2 & 3 & 4 &");
    EXPECT_EQ (labels (1), "1 e & a 2 e & a 3 e & a 4 e & a");
    EXPECT_EQ (labels (2), labels (1));
    EXPECT_EQ (labels (3), "1 t l 2 t l 3 t l 4 t l 1 t l 2");
    EXPECT_EQ (labels (4), labels (3));
}

TEST (EditorText, LongSoundNamesAreCutToTenCharactersAndAnEllipsis)
{
    const auto ellipsis = juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    // Names longer than 11 characters are cut to 10 plus an ellipsis; "eleven char" has exactly 11
    // characters and is kept whole, because cutting it would not make it shorter.
    EXPECT_EQ (GreelAudioProcessorEditor::voiceBoxName ("sixteen-letters!"), "sixteen-le" + ellipsis);
    EXPECT_EQ (GreelAudioProcessorEditor::voiceBoxName ("twelve chars"), "twelve cha" + ellipsis);
    EXPECT_EQ (GreelAudioProcessorEditor::voiceBoxName ("eleven char"), "eleven char");
    EXPECT_EQ (GreelAudioProcessorEditor::voiceBoxName ("TAMBOURINE"), "TAMBOURINE");
}
