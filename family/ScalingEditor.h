#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace family
{
// The window frame the host sees: shows one content component drawn at its own base
// size, scaled as a whole to the window, and remembers the scale in the settings file
// that all of the maker's plug-ins share.
class ScalingEditor : public juce::AudioProcessorEditor
{
public:
    ScalingEditor (juce::AudioProcessor& owner, std::unique_ptr<juce::Component> contentToShow);
    ~ScalingEditor() override;

    void resized() override;

    // The content asks for a new base size; the window keeps its scale.
    void setContentSize (int width, int height);

    // A fresh view of the shared settings file, read from disk now.
    std::unique_ptr<juce::PropertiesFile> sharedOptions() const;

private:
    juce::Component holder;
    std::unique_ptr<juce::Component> content;
    int contentWidth = 1;
    int contentHeight = 1;
    int contentBoundsHeight = 1;

    void setLimitsFor (int width, int height);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScalingEditor)
};
} // namespace family
