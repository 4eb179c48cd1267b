#pragma once

#include "family/BrowserLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace family
{
// A side panel listing audio files in the user's folders. It does not know the plug-in:
// it reports through the callbacks its owner sets.
class FileBrowserPanel : public juce::Component,
                         public juce::FileBrowserListener
{
public:
    FileBrowserPanel();
    ~FileBrowserPanel() override;

    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override;
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override {}

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    // Lists a folder's subfolders and audio files.
    void showFolder (const juce::File& folder);
    // What DRIVES shows: the folder of mounted drives, or a row per drive where drives are roots.
    void showDrives();

    std::function<void (const juce::File&)> onHear;
    std::function<void (const juce::File&)> onGive;
    std::function<void()> onClose;
    juce::String title { "FILE" };
    juce::String hint { "Click, or use the arrow keys, to hear a sound  -  drag it onto a track  "
                        "(double-click gives it to the selected track)" };
    BrowserLook look;
    juce::TimeSliceThread thread { "Browser files" };
    juce::WildcardFileFilter filter { "*.wav;*.aif;*.aiff;*.mp3;*.m4a;*.flac;*.ogg;*.caf", "*", "Audio files" };
    juce::DirectoryContentsList list { &filter, thread };
    juce::FileTreeComponent tree { list };
    juce::Point<float> hover { -100.0f, -100.0f };
    juce::Array<juce::File> drives; // listed instead of the tree while DRIVES shows several roots
    juce::File lastHeard;
    int lastHeardTime = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBrowserPanel)
};
} // namespace family
