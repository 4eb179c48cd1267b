#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace greel
{
// A small drawn control that drives up to two parameters: one with sideways movement,
// one with upward movement. Changes go through parameter attachments so the host sees
// proper gestures.
class PadGlyph : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    PadGlyph (juce::AudioProcessorValueTreeState& tree, const juce::String& label);
    ~PadGlyph() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    // An empty identifier leaves that axis without a parameter.
    void bind (const juce::String& xId, const juce::String& yId);

    // Glyph drawing: centre, normalised sideways and upward values, glow.
    std::function<void (juce::Graphics&, juce::Point<float>, float, float, float)> draw;
    // Read-out from the values in the parameters' own units.
    std::function<juce::String (float, float)> text;
    float glowFloor = 0.5f;
    juce::AudioProcessorValueTreeState* tree = nullptr;
    juce::String label;
    juce::RangedAudioParameter* xParam = nullptr;
    juce::RangedAudioParameter* yParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> xAttachment;
    std::unique_ptr<juce::ParameterAttachment> yAttachment;
    bool dragging = false;
    float startX = 0.0f, startY = 0.0f;
    float curX = 0.0f, curY = 0.0f;

private:
    // Attachments replaced during a drag: their gestures stay open until the mouse is
    // released, so the host never sees a gesture that begins without an end.
    std::vector<std::unique_ptr<juce::ParameterAttachment>> heldGestures;
    bool reboundMidDrag = false;

    void attach (const juce::String& id, juce::RangedAudioParameter*& param,
                 std::unique_ptr<juce::ParameterAttachment>& attachment);
    void endGestures();
    static void setNormalised (juce::RangedAudioParameter*, juce::ParameterAttachment*, float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadGlyph)
};
} // namespace greel
