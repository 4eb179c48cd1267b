/*
 * Drives a PadGlyph bound to real processor parameters with synthetic mouse events, then checks
 * parameter values and host gestures. The fixture builds one processor and a 72x76 pad, and turns
 * user-facing offsets (right, up) into component coordinates. Values are read back either
 * normalised or in the parameter's own units. Every drag is down, one or more moves, then up. Each
 * move goes part of the way toward a target set by the offset from the press point, and one
 * begin/end gesture pair brackets the whole drag.
 */
#include "KitTestSupport.h"
#include "editor/PadFaces.h"
#include "editor/PadGlyph.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records what a host would see of one parameter's gestures.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    // Listener calls are stored in order, so a test can compare the whole begin/end sequence with
    // one vector.
    std::vector<bool> gestures; // true = begin, false = end
    int valueChanges = 0;

    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }
};

class PadGlyphTest : public ::testing::Test
{
protected:
    GreelAudioProcessor processor;
    greel::PadGlyph pad { processor.apvts, "PITCH" };
    // Every press, release and drag is measured from this point.
    const juce::Point<float> press { 36.0f, 40.0f };

    void SetUp() override { pad.setSize (72, 76); }

    juce::RangedAudioParameter& param (const char* id) { return *processor.apvts.getParameter (id); }
    float normalised (const char* id) { return param (id).getValue(); }
    // Shows values in the parameter's own range; the tests below rely on tune spanning -12..12 and
    // pan -1..1.
    float units (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }
    void setNormalised (const char* id, float v) { param (id).setValueNotifyingHost (v); }

    void down() { pad.mouseDown (kittest::mouseEvent (pad, press, press)); }
    // Down and up events use press both as position and as down position, so they carry no offset.
    void up() { pad.mouseUp (kittest::mouseEvent (pad, press, press)); }
    // dx to the right, dy upward, as the user sees it.
    void moveTo (float dx, float dy)
    {
        // Component y grows downward, so an upward dy is subtracted.
        const juce::Point<float> at (press.x + dx, press.y - dy);
        pad.mouseDrag (kittest::mouseEvent (pad, at, press));
    }
};

TEST_F (PadGlyphTest, TwoAxisDragWeighsTheWeakerAxis)
{
    // One move from (0.25, 0.25): target = start + weight * (dx / 170, dy / 90), then 45% of the way.
    struct Case { float dx, dy, tune, decay; const char* what; };
    // Per-axis fractions are dx / 170 and dy / 90. "Mostly sideways" gives (1, 0.22): 0.22 / 1 is
    // below 0.3, so decay's weight clamps to 0. "Both move fully" gives (0.59, 0.67): (0.88 - 0.3)
    // * 2 = 1.16, which clamps to 1.
    const Case cases[] = {
        { 170.0f, 0.0f, 0.25f + 0.75f * 0.45f, 0.25f, "sideways moves tune only (target clamped at 1)" },
        { 170.0f, 20.0f, 0.25f + 0.75f * 0.45f, 0.25f, "mostly sideways: decay weight clamps to 0" },
        { 20.0f, 90.0f, 0.25f, 0.25f + 0.75f * 0.45f, "mostly upward moves decay only" },
        { 100.0f, 60.0f, 0.25f + (100.0f / 170.0f) * 0.45f, 0.25f + (60.0f / 90.0f) * 0.45f, "both move fully" },
        // a = (1, 0.5): weaker weight (0.5 / 1 - 0.3) * 2 = 0.4
        { 170.0f, 45.0f, 0.25f + 0.75f * 0.45f, 0.25f + 0.4f * 0.5f * 0.45f, "partial weight" },
        { -85.0f, -45.0f, 0.25f * 0.55f, 0.25f * 0.55f, "down and left: targets clamp at 0" },
    };

    pad.bind ("tune0", "decay0");

    for (const auto& c : cases)
    {
        // Both values are reset for each case so one case's move doesn't carry into the next.
        setNormalised ("tune0", 0.25f);
        setNormalised ("decay0", 0.25f);
        down();
        moveTo (c.dx, c.dy);
        up();

        EXPECT_NEAR (normalised ("tune0"), c.tune, 0.001f) << c.what;
        EXPECT_NEAR (normalised ("decay0"), c.decay, 0.001f) << c.what;
    }
}

TEST_F (PadGlyphTest, PitchDraggedFarRightReachesTopOfTuneAndLeavesDecay)
{
    pad.bind ("tune0", "decay0");
    ASSERT_FLOAT_EQ (units ("tune0"), 0.0f);

    down();
    moveTo (170.0f, 0.0f);
    // Tune 0 st is normalised 0.5 and the target clamps to 1. 0.5 + 0.5 * 0.45 = 0.725, which is
    // 5.4 st.
    EXPECT_NEAR (units ("tune0"), -12.0f + 24.0f * 0.725f, 0.011f) << "one move goes 45% of the way";

    // Each further move closes 45% of the remaining gap; after 41 moves the gap is 0.5 * 0.55^41,
    // too small to show in a float, so tune reads exactly 12.
    for (int i = 0; i < 40; ++i)
        moveTo (170.0f, 0.0f);
    up();

    EXPECT_FLOAT_EQ (units ("tune0"), 12.0f);
    // Decay stays at its default 0.5 because the moves were purely sideways.
    EXPECT_FLOAT_EQ (units ("decay0"), 0.5f);
}

TEST_F (PadGlyphTest, OneAxisPadsGoHalfWayPerMove)
{
    // A pad with only one bound axis moves half the way per move instead of 45%.
    pad.bind ("pan0", {});
    down();
    const float expectedPan[] = { 0.5f, 0.75f, 0.875f }; // normalised 0.75, 0.875, 0.9375
    for (auto expected : expectedPan)
    {
        moveTo (60.0f, 0.0f); // target 0.5 + 60 / 120 = 1
        EXPECT_NEAR (units ("pan0"), expected, 0.0011f);
    }
    up();

    // This second pad has only an upward axis, so its 40 px sideways offset must change nothing.
    greel::PadGlyph greels (processor.apvts, "GREELS");
    greels.bind ({}, "grow");
    greels.mouseDown (kittest::mouseEvent (greels, press, press));
    greels.mouseDrag (kittest::mouseEvent (greels, press.translated (40.0f, -45.0f), press));
    greels.mouseUp (kittest::mouseEvent (greels, press, press));
    // 0.35 + (0.35 + 45 / 90 - 0.35) / 2; sideways movement is ignored.
    EXPECT_NEAR (units ("grow"), 0.6f, 0.0051f);
}

TEST_F (PadGlyphTest, DragIsOneHostGesturePerParameter)
{
    GestureLog tune, decay;
    param ("tune0").addListener (&tune);
    param ("decay0").addListener (&decay);

    pad.bind ("tune0", "decay0");
    down();
    moveTo (100.0f, 60.0f);
    moveTo (120.0f, 70.0f);
    up();

    EXPECT_EQ (tune.gestures, (std::vector<bool> { true, false }));
    EXPECT_EQ (decay.gestures, (std::vector<bool> { true, false }));
    // Tune changed on both moves, so it got two value callbacks inside a single gesture.
    EXPECT_EQ (tune.valueChanges, 2);

    param ("tune0").removeListener (&tune);
    param ("decay0").removeListener (&decay);
}

TEST_F (PadGlyphTest, DoubleClickResetsBothParametersAsGestures)
{
    pad.bind ("tone3", "lvl3");
    setNormalised ("tone3", 0.2f);
    setNormalised ("lvl3", 0.1f);

    GestureLog tone, level;
    param ("tone3").addListener (&tone);
    param ("lvl3").addListener (&level);

    // The last argument makes this a double click.
    pad.mouseDoubleClick (kittest::mouseEvent (pad, press, press, 2));

    EXPECT_FLOAT_EQ (normalised ("tone3"), param ("tone3").getDefaultValue());
    // The level parameter's default is 0 in its own units.
    EXPECT_FLOAT_EQ (units ("lvl3"), 0.0f);
    EXPECT_EQ (tone.gestures, (std::vector<bool> { true, false }));
    EXPECT_EQ (level.gestures, (std::vector<bool> { true, false }));

    param ("tone3").removeListener (&tone);
    param ("lvl3").removeListener (&level);
}

TEST_F (PadGlyphTest, WheelMovesTheUpwardParameterElseTheSidewaysOne)
{
    // The wheel is zero-initialised so only deltaY matters.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;

    pad.bind ("tune0", "decay0");
    GestureLog decay;
    param ("decay0").addListener (&decay);
    pad.mouseWheelMove (kittest::mouseEvent (pad, press, press), wheel);
    param ("decay0").removeListener (&decay);
    // With both axes bound, the wheel goes to the upward parameter, decay, as one gesture; tune is
    // untouched.
    EXPECT_FLOAT_EQ (units ("decay0"), 0.6f);
    EXPECT_FLOAT_EQ (units ("tune0"), 0.0f);
    EXPECT_EQ (decay.gestures, (std::vector<bool> { true, false }));

    pad.bind ("pan0", {});
    pad.mouseWheelMove (kittest::mouseEvent (pad, press, press), wheel);
    // Pan goes from normalised 0.5 to 0.6, which reads 0.2 in its -1..1 range.
    EXPECT_NEAR (units ("pan0"), 0.2f, 1.0e-4f);

    wheel.deltaY = -10.0f;
    // A large negative delta clamps at the bottom of the range instead of overshooting.
    pad.mouseWheelMove (kittest::mouseEvent (pad, press, press), wheel);
    EXPECT_FLOAT_EQ (units ("pan0"), -1.0f);
}

TEST_F (PadGlyphTest, RebindingMidDragEndsTheGestureOnTheOldParameterAtRelease)
{
    GestureLog oldTune, newTune;
    param ("tune0").addListener (&oldTune);
    param ("tune1").addListener (&newTune);

    pad.bind ("tune0", "decay0");
    down();
    moveTo (60.0f, 0.0f);
    // Rebinding mid-drag leaves the old parameters' gesture open until release. The moves made
    // after the rebind reach neither the old nor the new parameters.
    pad.bind ("tune1", "decay1");
    moveTo (120.0f, 0.0f);
    pad.bind ("tune1", "decay1");
    up();

    EXPECT_EQ (oldTune.gestures, (std::vector<bool> { true, false }));
    EXPECT_TRUE (newTune.gestures.empty());
    EXPECT_FLOAT_EQ (units ("tune1"), 0.0f);

    param ("tune0").removeListener (&oldTune);
    param ("tune1").removeListener (&newTune);
}

TEST_F (PadGlyphTest, UnknownIdentifierLeavesTheAxisUnbound)
{
    // An unknown id leaves xParam null while the y axis still binds.
    pad.bind ("nothing", "decay0");
    EXPECT_EQ (pad.xParam, nullptr);
    ASSERT_NE (pad.yParam, nullptr);

    float drawnX = -1.0f;
    // The draw hook is swapped for a probe that records the x value handed to the face.
    pad.draw = [&] (juce::Graphics&, juce::Point<float>, float x, float, float) { drawnX = x; };
    juce::Image image (juce::Image::ARGB, 72, 76, true);
    juce::Graphics g (image);
    pad.paint (g);
    // An unbound axis is drawn at the middle value 0.5.
    EXPECT_FLOAT_EQ (drawnX, 0.5f);

    // Now an upward-only pad.
    down();
    moveTo (90.0f, 0.0f);
    up();
    // A sideways drag on an upward-only pad leaves decay at its default 0.5.
    EXPECT_FLOAT_EQ (units ("decay0"), 0.5f);
}

// Brightest pixel of a region, 0..255.
int brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    float most = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            most = juce::jmax (most, image.getPixelAt (x, y).getBrightness());
    // Brightness is scaled to 0..255 so thresholds read like pixel values.
    return juce::roundToInt (most * 255.0f);
}

TEST_F (PadGlyphTest, ReadOutAndArrowsShowOnlyWhileActive)
{
    pad.bind ("tune0", "decay0");
    pad.draw = greel::padFaces::drawPitch;
    pad.text = greel::padFaces::textPitch;

    const auto render = [this]
    {
        juce::Image image (juce::Image::RGB, 72, 76, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        pad.paint (g);
        return image;
    };

    // The read-out is the bottom 26 px strip of the 72x76 pad; the left arrow is a small patch 25
    // px left of centre.
    const juce::Rectangle<int> readOut (0, 76 - 26, 72, 26);
    const juce::Rectangle<int> leftArrow (36 - 25, 22, 3, 4);

    const auto idle = render();
    // While idle, neither the read-out nor the arrows draw anything on the black background.
    EXPECT_EQ (brightest (idle, readOut), 0);
    EXPECT_EQ (brightest (idle, leftArrow), 0);

    down();
    const auto active = render();
    // Pressing is enough to show both; no move is needed.
    EXPECT_GT (brightest (active, readOut), 100);
    EXPECT_GT (brightest (active, leftArrow), 60);
    up();
}
} // namespace
