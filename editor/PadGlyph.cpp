/*
 * A pad control that binds up to two parameters by ID and turns mouse drags, double-clicks and the
 * wheel into parameter changes through ParameterAttachments. bind looks the parameters up and sets
 * the cursor. mouseDown begins a gesture on each bound attachment, and mouseUp or the destructor
 * ends them. A re-bind during a drag moves the old attachments into heldGestures so their gestures
 * still end at mouse-up. paint hands the current values to the draw and text callbacks and shows
 * the read-out only while the pad is hovered or dragged.
 */
#include "editor/PadGlyph.h"
#include "editor/SmallFont.h"

#include <cmath>

namespace greel
{
namespace
{
// Pixels of drag for the full 0–1 range: 170 sideways when both axes are bound, 120 when only x
// is, and 90 upward.
constexpr float twoAxisSideways = 170.0f;
constexpr float oneAxisSideways = 120.0f;
constexpr float upward = 90.0f;

float normalisedOf (const juce::RangedAudioParameter* param, float missing)
{
    // A missing parameter reads as the given fallback: 0 when a drag starts, 0.5 when painting, so
    // the glyph then sits mid-range.
    return param != nullptr ? param->getValue() : missing;
}

float unitsOf (const juce::RangedAudioParameter* param)
{
    // An unbound axis reads as 0 units in the read-out.
    return param != nullptr ? param->convertFrom0to1 (param->getValue()) : 0.0f;
}
} // namespace

PadGlyph::PadGlyph (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& padLabel)
    : tree (&parameterTree), label (padLabel)
{
}

PadGlyph::~PadGlyph()
{
    // Closing the editor mid-drag must still end the host's gestures.
    if (dragging)
        endGestures();
}

void PadGlyph::bind (const juce::String& xId, const juce::String& yId)
{
    // Only the first re-bind of a drag parks attachments. Later ones replace the new attachments,
    // whose gestures never began.
    if (dragging && ! reboundMidDrag)
    {
        for (auto* attachment : { &xAttachment, &yAttachment })
            if (*attachment != nullptr)
                heldGestures.push_back (std::move (*attachment));
        reboundMidDrag = true;
    }

    attach (xId, xParam, xAttachment);
    attach (yId, yParam, yAttachment);

    // With neither axis bound, the up-down cursor is used.
    if (xParam != nullptr && yParam != nullptr)
        setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    else if (xParam != nullptr)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    repaint();
}

void PadGlyph::attach (const juce::String& id, juce::RangedAudioParameter*& param,
                       std::unique_ptr<juce::ParameterAttachment>& attachment)
{
    // Clearing both first means an empty or unknown ID leaves that axis unbound, not attached to a
    // previous parameter.
    attachment.reset();
    param = nullptr;

    if (id.isEmpty())
        return;

    param = tree->getParameter (id);
    if (param == nullptr)
        return;

    // Any change to the parameter, from any source, repaints the pad.
    attachment = std::make_unique<juce::ParameterAttachment> (*param, [this] (float) { repaint(); });
    attachment->sendInitialUpdate();
}

void PadGlyph::mouseDown (const juce::MouseEvent&)
{
    dragging = true;
    // Drag targets are measured from these starting values, not from the previous event.
    startX = curX = normalisedOf (xParam, 0.0f);
    startY = curY = normalisedOf (yParam, 0.0f);

    for (auto* attachment : { xAttachment.get(), yAttachment.get() })
        if (attachment != nullptr)
            attachment->beginGesture();
}

void PadGlyph::mouseDrag (const juce::MouseEvent& e)
{
    // A drag whose parameters were re-bound away keeps its gesture but moves nothing new.
    if (! dragging || reboundMidDrag)
        return;

    // Deltas are rounded to whole pixels, and y is flipped so dragging upward is positive.
    const auto dx = (float) juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    const auto dy = (float) -juce::roundToInt (e.position.y - e.mouseDownPosition.y);

    if (xParam != nullptr && yParam != nullptr)
    {
        const auto ax = std::abs (dx) / twoAxisSideways;
        const auto ay = std::abs (dy) / upward;
        const auto big = juce::jmax (ax, ay);
        const auto small = juce::jmin (ax, ay);

        // A mostly sideways or mostly upward drag moves one parameter only.
        auto weightX = 1.0f, weightY = 1.0f;
        if (big >= 0.0001f)
        {
            // Below a ratio of 0.3 the weaker axis is ignored, and from 0.8 it counts fully. For
            // example, dx 85 (0.5) with dy 18 (0.2) gives a ratio of 0.4, so y moves at weight
            // 0.2.
            const auto weaker = juce::jlimit (0.0f, 1.0f, (small / big - 0.3f) * 2.0f);
            (ax >= ay ? weightY : weightX) = weaker;
        }

        const auto targetX = juce::jlimit (0.0f, 1.0f, startX + weightX * dx / twoAxisSideways);
        const auto targetY = juce::jlimit (0.0f, 1.0f, startY + weightY * dy / upward);
        // Each event moves the values 45% of the way to the target, which eases the motion.
        // Single-axis drags move 50%.
        curX += (targetX - curX) * 0.45f;
        curY += (targetY - curY) * 0.45f;
        setNormalised (xParam, xAttachment.get(), curX);
        setNormalised (yParam, yAttachment.get(), curY);
    }
    else if (xParam != nullptr)
    {
        const auto target = juce::jlimit (0.0f, 1.0f, startX + dx / oneAxisSideways);
        curX += (target - curX) * 0.5f;
        setNormalised (xParam, xAttachment.get(), curX);
    }
    else if (yParam != nullptr)
    {
        const auto target = juce::jlimit (0.0f, 1.0f, startY + dy / upward);
        curY += (target - curY) * 0.5f;
        setNormalised (yParam, yAttachment.get(), curY);
    }
}

void PadGlyph::mouseUp (const juce::MouseEvent&)
{
    if (dragging)
        endGestures();

    dragging = false;
    // Repaint so the read-out disappears once the drag ends.
    repaint();
}

void PadGlyph::endGestures()
{
    // After a re-bind mid-drag the held attachments carry the gestures; the new ones began none.
    if (! reboundMidDrag)
        for (auto* attachment : { xAttachment.get(), yAttachment.get() })
            if (attachment != nullptr)
                attachment->endGesture();

    for (auto& held : heldGestures)
        held->endGesture();
    heldGestures.clear();
    // Cleared so the next drag ends its gestures on the current attachments again.
    reboundMidDrag = false;
}

void PadGlyph::mouseDoubleClick (const juce::MouseEvent&)
{
    if (xAttachment != nullptr)
        xAttachment->setValueAsCompleteGesture (xParam->convertFrom0to1 (xParam->getDefaultValue()));
    if (yAttachment != nullptr)
        yAttachment->setValueAsCompleteGesture (yParam->convertFrom0to1 (yParam->getDefaultValue()));
}

void PadGlyph::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The wheel prefers the y parameter and falls back to x. A bound parameter always has an
    // attachment, since attach creates both together.
    auto* param = yParam != nullptr ? yParam : xParam;
    auto* attachment = yParam != nullptr ? yAttachment.get() : xAttachment.get();

    if (param == nullptr)
        return;

    // One unit of wheel delta moves 0.2 of the normalised range, clamped to 0–1.
    const auto value = juce::jlimit (0.0f, 1.0f, param->getValue() + wheel.deltaY * 0.2f);
    attachment->setValueAsCompleteGesture (param->convertFrom0to1 (value));
}

void PadGlyph::setNormalised (juce::RangedAudioParameter* param, juce::ParameterAttachment* attachment, float value)
{
    // Through the parameter's own units and back, so stepped and choice parameters snap;
    // the attachment only sets and notifies when the value really changes.
    attachment->setValueAsPartOfGesture (param->convertFrom0to1 (value));
}

void PadGlyph::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    // The glyph is centred 24 pixels down from the top.
    const juce::Point<float> c (w / 2.0f, 24.0f);

    const auto active = isMouseOver() || dragging;
    const auto glow = juce::jmax (active ? 0.9f : 0.0f, glowFloor);

    if (draw)
        draw (g, c, normalisedOf (xParam, 0.5f), normalisedOf (yParam, 0.5f), glow);

    // The side arrows appear only on an active pad with both axes bound.
    if (active && xParam != nullptr && yParam != nullptr)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x73));
        juce::Path arrows;
        arrows.addTriangle (c.x - 25.0f, 24.0f, c.x - 22.0f, 21.0f, c.x - 22.0f, 27.0f);
        arrows.addTriangle (c.x + 25.0f, 24.0f, c.x + 22.0f, 21.0f, c.x + 22.0f, 27.0f);
        g.fillPath (arrows);
    }

    juce::String readOut;
    if (active)
        readOut = text ? text (unitsOf (xParam), unitsOf (yParam)) : label;

    const auto twoLines = readOut.containsChar ('\n');
    // Two-line read-outs get 26 pixels and one-line read-outs 14, never more than the component's
    // height.
    const auto h = juce::jmin (twoLines ? 26 : 14, getHeight());

    g.setColour (juce::Colours::white.withAlpha (active ? 0.95f : glow * 0.3f + 0.3f));
    g.setFont (small (9.0f, 0.22f));
    g.drawFittedText (readOut, 0, getHeight() - h, getWidth(), h, juce::Justification::centred,
                      twoLines ? 2 : 1, 1.0f);
}
} // namespace greel
