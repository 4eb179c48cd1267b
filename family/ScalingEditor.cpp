/*
 * Hosts one content component inside a holder that is scaled by an affine transform to fit the
 * window, while the content keeps laying itself out at its base size. The aspect ratio is fixed to
 * the content's proportions, and resizing is limited to between 70% and 250% of the base size. The
 * scale is read from the shared settings file when the editor is constructed and written back when
 * it is destroyed. setContentSize changes the base size but keeps the current scale.
 */
#include "family/ScalingEditor.h"

#include "family/SettingsFile.h"

#include <cmath>

namespace family
{
namespace
{
const char* const scaleKey = "scale";

// Settings go to a file named from applicationName and filenameSuffix, inside folderName, stored
// as XML; any change is saved 3 seconds later unless it is saved sooner.
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Plugins";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "Tollbrook";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}
} // namespace

ScalingEditor::ScalingEditor (juce::AudioProcessor& owner, std::unique_ptr<juce::Component> contentToShow)
    : juce::AudioProcessorEditor (owner),
      content (std::move (contentToShow))
{
    jassert (content != nullptr);

    addAndMakeVisible (holder);
    holder.addAndMakeVisible (*content);

    // Clamping to at least 1 keeps the aspect-ratio and scale divisions away from zero.
    contentWidth = juce::jmax (1, content->getWidth());
    contentHeight = juce::jmax (1, content->getHeight());
    contentBoundsHeight = contentHeight;

    holder.setBounds (holder.getX(), holder.getY(), contentWidth, contentHeight);
    content->setBounds (0, 0, contentWidth, contentBoundsHeight);

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio ((double) contentWidth / (double) contentHeight);
    setLimitsFor (contentWidth, contentHeight);

    // Clamped to the same range as the resize limits; for example, a stored 3.0 becomes 2.5, which
    // sizes a 400 by 300 content to 1000 by 750.
    auto scale = sharedOptions()->getDoubleValue (scaleKey, 1.0);
    // A stored word reads as 0; a stored "nan" must not reach the window size either.
    if (std::isnan (scale) || scale < 0.7)
        scale = 0.7;
    else
        scale = juce::jmin (scale, 2.5);

    setBounds (getX(), getY(), juce::roundToInt (contentWidth * scale), juce::roundToInt (contentHeight * scale));
}

ScalingEditor::~ScalingEditor()
{
    auto settings = sharedOptions();
    // saveIfNeeded writes the file immediately, without waiting for the save delay, since this
    // object is going away.
    settings->setValue (scaleKey, (double) getWidth() / (double) contentWidth);
    settings->saveIfNeeded();
}

void ScalingEditor::resized()
{
    // The scale comes from the width alone; the fixed aspect ratio keeps the height consistent
    // with it. For example, a width of 600 over a content of 400 gives 1.5.
    const auto scale = (float) getWidth() / (float) contentWidth;
    holder.setTransform (juce::AffineTransform::scale (scale, scale));
    holder.setBounds (0, 0, contentWidth, contentHeight);
}

void ScalingEditor::setContentSize (int width, int height)
{
    // The old scale is taken before the base size changes and then reapplied: a window 600 px wide
    // on a 400 px content (1.5) becomes 750 by 450 for a 500 by 300 content.
    const auto scale = (double) getWidth() / (double) contentWidth;

    contentWidth = juce::jmax (1, width);
    contentHeight = juce::jmax (1, height);
    contentBoundsHeight = contentHeight;

    holder.setBounds (holder.getX(), holder.getY(), contentWidth, contentHeight);
    content->setBounds (0, 0, contentWidth, contentBoundsHeight);

    getConstrainer()->setFixedAspectRatio ((double) contentWidth / (double) contentHeight);
    setLimitsFor (contentWidth, contentHeight);

    setBounds (getX(), getY(), juce::roundToInt (contentWidth * scale), juce::roundToInt (contentHeight * scale));
}

std::unique_ptr<juce::PropertiesFile> ScalingEditor::sharedOptions() const
{
    return openSettings (settingsOptions());
}

// Integer arithmetic gives the bounds: a 400 by 300 content may range from 280 by 210 to 1000 by
// 750.
void ScalingEditor::setLimitsFor (int width, int height)
{
    // A content of a pixel or two must still have a window of at least one pixel.
    setResizeLimits (juce::jmax (1, width * 7 / 10), juce::jmax (1, height * 7 / 10), width * 5 / 2, height * 5 / 2);
}
} // namespace family
