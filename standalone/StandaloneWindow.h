#pragma once

#include "standalone/StandaloneHost.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace greel
{
class MachineView;
struct BeatText;

// The program's window: the machine's own editor under a title bar with an Options menu
// (audio and MIDI settings, saving and opening machine files, the library's beats, a fresh
// machine), and a line beneath it while nothing can be heard. The space bar starts and stops
// the machine's clock.
class StandaloneWindow : public juce::DocumentWindow, private juce::Timer
{
public:
    explicit StandaloneWindow (StandaloneHost& host);
    ~StandaloneWindow() override;

    void closeButtonPressed() override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // A problem in a dialog over the window, and on standard error.
    void tell (const juce::String& title, const juce::String& message);
    // After an attempt to replace the machine with a saved one (a file, a block): tells why it
    // was refused, if it was.
    void tellIfRefused (const juce::String& what, const juce::String& problem);

private:
    StandaloneHost& host;
    MachineView* view = nullptr;
    juce::TextButton optionsButton { "Options" };
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String silence;

    juce::PopupMenu optionsMenu();
    void showDeviceSettings();
    void chooseFile (bool forSaving);
    void openFile (const juce::File& file);
    void openBeat (const BeatText& beat);
    void timerCallback() override;
};
} // namespace greel
