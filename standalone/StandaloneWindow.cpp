#include "standalone/StandaloneWindow.h"

#include "processor/PluginProcessor.h"
#include "standalone/MachineIcon.h"

namespace greel
{
StandaloneWindow::StandaloneWindow (StandaloneHost& owner)
    : juce::DocumentWindow (JucePlugin_Name, juce::Colour (0xff0b0b0c), juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      host (owner)
{
    setIcon (paintMachineIcon (256));
    juce::Component::addAndMakeVisible (optionsButton);
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.onClick = [this] { showOptions(); };
    showEditor();

    auto& settings = host.getSettings();
    if (settings.containsKey ("windowX") && settings.containsKey ("windowY"))
        setTopLeftPosition (settings.getIntValue ("windowX"), settings.getIntValue ("windowY"));
    else
        centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

StandaloneWindow::~StandaloneWindow()
{
    host.getSettings().setValue ("windowX", getX());
    host.getSettings().setValue ("windowY", getY());
    clearContentComponent();
}

void StandaloneWindow::showEditor()
{
    // The editor scales itself from its own corner; the window follows its size.
    setContentOwned (host.getMachine().createEditorIfNeeded(), true);
    setResizable (false, false);
}

void StandaloneWindow::closeButtonPressed()
{
    juce::JUCEApplicationBase::quit();
}

void StandaloneWindow::resized()
{
    juce::DocumentWindow::resized();
    optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
}

void StandaloneWindow::showOptions()
{
    juce::PopupMenu menu;
    menu.addItem ("Audio/MIDI Settings...", [this] { showDeviceSettings(); });
    menu.addSeparator();
    menu.addItem ("Save current state...", [this] { chooseFile (true); });
    menu.addItem ("Load a saved state...", [this] { chooseFile (false); });
    menu.addSeparator();
    menu.addItem ("Reset to default state", [this] { host.resetMachine(); });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton));
}

void StandaloneWindow::showDeviceSettings()
{
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (host.getDevices(), 0, 0, 2, 2, true, false, true, false);
    selector->setSize (500, 450);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (selector.release());
    options.dialogTitle = "Audio/MIDI Settings";
    options.dialogBackgroundColour = getBackgroundColour();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void StandaloneWindow::chooseFile (bool forSaving)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    chooser = std::make_unique<juce::FileChooser> (forSaving ? "Save current state" : "Load a saved state", folder);
    const int flags = juce::FileBrowserComponent::canSelectFiles
                      | (forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                   : juce::FileBrowserComponent::openMode);
    chooser->launchAsync (flags, [this, forSaving] (const juce::FileChooser& done)
    {
        const auto file = done.getResult();
        if (file == juce::File())
            return;
        if (forSaving)
            host.saveMachine (file);
        else
            host.openMachine (file);
    });
}
} // namespace greel
