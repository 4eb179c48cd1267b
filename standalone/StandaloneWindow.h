#pragma once

#include "standalone/StandaloneHost.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace greel
{
// The program's window: the machine's own editor under a title bar with an Options menu
// (audio and MIDI settings, saving and opening machine files, a fresh machine).
class StandaloneWindow : public juce::DocumentWindow
{
public:
    explicit StandaloneWindow (StandaloneHost& host);
    ~StandaloneWindow() override;

    void closeButtonPressed() override;
    void resized() override;

private:
    StandaloneHost& host;
    juce::TextButton optionsButton { "Options" };
    std::unique_ptr<juce::FileChooser> chooser;

    void showOptions();
    void showDeviceSettings();
    void chooseFile (bool forSaving);
    void showEditor();
};
} // namespace greel
