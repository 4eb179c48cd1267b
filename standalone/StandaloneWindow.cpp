/*
 * Shows the host's machine in a window and routes the user's requests to the host.
 * StandaloneWindow holds a MachineView as its content, which owns the machine's editor and shows a
 * notice line beneath it. A one-second timer asks the host why nothing can be heard and shows the
 * answer in that line. The Options menu leads to the DeviceSettings dialog, the file chooser, the
 * built-in beats and a reset. Every attempt to replace the machine goes through the host's
 * openMachine or loadMachine, and any refusal is reported by tellIfRefused. The window's position
 * is kept in the host's settings under windowX and windowY.
 */
#include "standalone/StandaloneWindow.h"

#include "family/SmallFont.h"
#include "processor/BeatFile.h"
#include "processor/BuiltInBeats.h"
#include "processor/PluginProcessor.h"
#include "standalone/MachineIcon.h"

#include <iostream>

namespace greel
{
namespace
{
// The background of both the window and the notice line, so the notice reads as part of the
// window.
const juce::Colour face (0xff0b0b0c);
// The settings key for the folder of the last chosen file, where the next chooser opens.
const char* const folderKey = "machineFolder";
const char* const extension = ".greel";

// The change is wrapped in a gesture so that listeners see it as a user's action, with true sent
// as 1 and false as 0; id must name a parameter of the machine's tree, since the pointer is used
// unchecked.
void setParameter (GreelAudioProcessor& machine, const char* id, bool on)
{
    auto* parameter = machine.apvts.getParameter (id);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}

// The audio settings; a device type the user picks there is remembered as their choice.
class DeviceSettings : public juce::Component, private juce::ChangeListener
{
public:
    // The selector allows no inputs and exactly two outputs, shows MIDI inputs but no MIDI output,
    // and lists the channels as stereo pairs. typeWhenOpened records the type at opening, so only
    // a change made in this dialog counts as the user's choice.
    explicit DeviceSettings (StandaloneHost& owner)
        : host (owner), selector (owner.getDevices(), 0, 0, 2, 2, true, false, true, false),
          typeWhenOpened (owner.getDevices().getCurrentAudioDeviceType())
    {
        addAndMakeVisible (selector);
        // The listener is removed in the destructor, because the device manager outlives the
        // dialog.
        host.getDevices().addChangeListener (this);
        setSize (500, 450);
    }

    ~DeviceSettings() override { host.getDevices().removeChangeListener (this); }

    void resized() override { selector.setBounds (getLocalBounds()); }

private:
    StandaloneHost& host;
    juce::AudioDeviceSelectorComponent selector;
    juce::String typeWhenOpened;

    // The manager broadcasts on any change, such as the sample rate or buffer size, but only a new
    // type is reported. Updating typeWhenOpened stops the same choice from being reported again.
    // For example, a dialog opened on JACK reports "ALSA" once when the user switches to it.
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        const auto type = host.getDevices().getCurrentAudioDeviceType();
        if (type != typeWhenOpened)
        {
            host.deviceTypeChosen (type);
            typeWhenOpened = type;
        }
    }
};
} // namespace

// The editor, with a line beneath it while nothing can be heard; follows the editor's size.
class MachineView : public juce::Component
{
public:
    // Takes ownership of the editor; the notice starts hidden, because addChildComponent does not
    // make it visible.
    explicit MachineView (juce::AudioProcessorEditor* machineEditor) : editor (machineEditor)
    {
        addAndMakeVisible (*editor);
        addChildComponent (notice);
        notice.setColour (juce::Label::textColourId, juce::Colour (0xffffb060));
        notice.setColour (juce::Label::backgroundColourId, face);
        notice.setFont (family::smallFont (13.0f, 0.0f));
        notice.setJustificationType (juce::Justification::centredLeft);
        // Lets a long notice shrink to 70% of its width before it is cut short.
        notice.setMinimumHorizontalScale (0.7f);
        fit();
    }

    // Empty text hides the line; either way the view resizes to match.
    void setNotice (const juce::String& text)
    {
        notice.setText (text, juce::dontSendNotification);
        notice.setVisible (text.isNotEmpty());
        fit();
    }

    // The editor resizes itself when it scales, so the view follows it, and the window then
    // follows the view.
    void childBoundsChanged (juce::Component* child) override
    {
        if (child == editor.get())
            fit();
    }

    void resized() override
    {
        editor->setTopLeftPosition (0, 0);
        notice.setBounds (0, editor->getHeight(), getWidth(), noticeHeight);
    }

private:
    static constexpr int noticeHeight = 24;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Label notice;

    // For an editor of 800 by 500, the view is 800 by 524 while the notice shows, and 800 by 500
    // otherwise.
    void fit() { setSize (editor->getWidth(), editor->getHeight() + (notice.isVisible() ? noticeHeight : 0)); }
};

StandaloneWindow::StandaloneWindow (StandaloneHost& owner)
    : juce::DocumentWindow (JucePlugin_Name, face, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      host (owner)
{
    setIcon (paintMachineIcon (256));
    juce::Component::addAndMakeVisible (optionsButton);
    // The space bar belongs to the machine's clock, never to a button.
    optionsButton.setWantsKeyboardFocus (false);
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.onClick = [this] { optionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton)); };

    // The editor scales itself from its own corner; the window follows its size.
    view = new MachineView (host.getMachine().createEditorIfNeeded());
    // The window owns the view and sizes itself to it; view is kept only to set the notice.
    setContentOwned (view, true);
    setResizable (false, false);
    // Runs once before the window is placed, so a notice about silence is already counted in the
    // height that is centred.
    timerCallback();
    startTimer (1000);

    auto& settings = host.getSettings();
    // The saved position is used only when both coordinates exist; otherwise the window is centred
    // on first run.
    if (settings.containsKey ("windowX") && settings.containsKey ("windowY"))
        setTopLeftPosition (settings.getIntValue ("windowX"), settings.getIntValue ("windowY"));
    else
        centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

// Saves the position, then deletes the view, and with it the editor, before the window's own
// members go.
StandaloneWindow::~StandaloneWindow()
{
    host.getSettings().setValue ("windowX", getX());
    host.getSettings().setValue ("windowY", getY());
    clearContentComponent();
}

void StandaloneWindow::closeButtonPressed()
{
    // Closing the window ends the whole program.
    juce::JUCEApplicationBase::quit();
}

void StandaloneWindow::resized()
{
    juce::DocumentWindow::resized();
    // Puts the Options button at the left of the title bar, inset 8 pixels, and 8 pixels shorter
    // than the bar.
    optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
}

bool StandaloneWindow::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress (juce::KeyPress::spaceKey))
        return juce::DocumentWindow::keyPressed (key);
    // Like the play button on the machine's own clock; a pattern switched off comes back on.
    auto& machine = host.getMachine();
    // A raw run value above 0.5 means the clock is running. From stopped (0), the pattern is
    // switched on and then run; from running (1), only run is switched off and the pattern is left
    // as it is.
    const bool start = machine.runParam->load() <= 0.5f;
    if (start)
        setParameter (machine, "pattern", true);
    setParameter (machine, "run", start);
    return true;
}

void StandaloneWindow::timerCallback()
{
    const auto now = host.silence();
    // The last reason seen is compared first, so the notice and the standard-error line change
    // only when the reason changes, not every second.
    if (now == silence)
        return;
    silence = now;
    // A reason R becomes "Nothing can be heard. R. Start JACK, or pick a device in Options >
    // Audio/MIDI Settings."; an empty reason clears the line.
    const auto text = now.isEmpty() ? juce::String()
                                    : "Nothing can be heard. " + now + ". Start JACK, or pick a device in Options > Audio/MIDI Settings.";
    view->setNotice (text);
    if (text.isNotEmpty())
        std::cerr << JucePlugin_Name << ": " << text << std::endl;
}

juce::PopupMenu StandaloneWindow::optionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem ("Audio/MIDI Settings...", [this] { showDeviceSettings(); });
    menu.addSeparator();
    menu.addItem ("Save current state...", [this] { chooseFile (true); });
    menu.addItem ("Load a saved state...", [this] { chooseFile (false); });
    juce::PopupMenu beats;
    // The menu is built afresh on each click, and each beat's item holds a reference to its
    // library entry, so that entry must outlive the menu.
    for (const auto& beat : builtInBeats())
        beats.addItem (beat.name, [this, &beat] { openBeat (beat); });
    menu.addSubMenu ("Beats", beats);
    menu.addSeparator();
    menu.addItem ("Reset to default state", [this] { host.resetMachine(); });
    return menu;
}

void StandaloneWindow::showDeviceSettings()
{
    juce::DialogWindow::LaunchOptions options;
    // The dialog owns the settings component and opens without waiting, so the window stays live.
    options.content.setOwned (new DeviceSettings (host));
    options.dialogTitle = "Audio/MIDI Settings";
    options.dialogBackgroundColour = getBackgroundColour();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void StandaloneWindow::chooseFile (bool forSaving)
{
    // Tries the remembered folder, then Documents, then the home folder, taking the first that
    // exists.
    auto folder = juce::File (host.getSettings().getValue (folderKey));
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Machine files carry their own extension; older ones may have any name, so Load shows all.
    chooser = forSaving ? std::make_unique<juce::FileChooser> ("Save current state", folder.getChildFile (juce::String ("Greel beat") + extension), juce::String ("*") + extension)
                        : std::make_unique<juce::FileChooser> ("Load a saved state", folder);
    // The chooser is a member because an asynchronous chooser must stay alive until its callback
    // runs.
    const int flags = juce::FileBrowserComponent::canSelectFiles
                      | (forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                   : juce::FileBrowserComponent::openMode);
    chooser->launchAsync (flags, [this, forSaving] (const juce::FileChooser& done)
    {
        auto file = done.getResult();
        // An empty file means the user cancelled; the folder is remembered only when a file was
        // picked.
        if (file == juce::File())
            return;
        host.getSettings().setValue (folderKey, file.getParentDirectory().getFullPathName());
        if (! forSaving)
            return openFile (file);
        // A name typed without the extension gets it, so "beat" is saved as "beat.greel".
        if (! file.hasFileExtension (extension))
            file = file.withFileExtension (extension);
        if (! host.saveMachine (file))
            tell ("Cannot save " + file.getFileName(), "\"" + file.getFullPathName() + "\" cannot be written.");
    });
}

void StandaloneWindow::openFile (const juce::File& file)
{
    // The host returns an empty string when the file replaced the machine.
    tellIfRefused ("\"" + file.getFullPathName() + "\"", host.openMachine (file));
}

// A beat replaces the machine as a saved file does: through the same load, whole or not at all.
void StandaloneWindow::openBeat (const BeatText& source)
{
    // A text refused by readBeat never reaches the host; otherwise its state goes through the same
    // load a block does.
    Beat beat;
    auto problem = readBeat (source.text, beat);
    if (problem.isEmpty())
        problem = host.loadMachine (beat.state.getData(), beat.state.getSize());
    tellIfRefused ("the beat \"" + source.name + "\"", problem);
}

void StandaloneWindow::tellIfRefused (const juce::String& what, const juce::String& problem)
{
    // An empty problem means success, and nothing is shown.
    if (problem.isNotEmpty())
        tell ("Cannot open " + what, what + ": " + problem + ". The machine stays as it was.");
}

void StandaloneWindow::tell (const juce::String& title, const juce::String& message)
{
    std::cerr << JucePlugin_Name << ": " << message << std::endl;
    // The box is shown over this window without blocking, and the same message is also written to
    // standard error.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", this);
}
} // namespace greel
