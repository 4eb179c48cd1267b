#include "standalone/StandaloneHost.h"

#include "processor/PluginProcessor.h"
#include "standalone/JackDevice.h"

namespace greel
{
namespace
{
const char* const machineKey = "machine";
const char* const audioKey = "audioSetup";

std::unique_ptr<GreelAudioProcessor> makeMachine()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto machine = std::make_unique<GreelAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return machine;
}
} // namespace

void StandaloneHost::Devices::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    types.add (new JackDeviceType());
    if (auto* alsa = juce::AudioIODeviceType::createAudioIODeviceType_ALSA())
        types.add (alsa);
}

StandaloneHost::StandaloneHost (std::unique_ptr<juce::PropertiesFile> settingsFile, const juce::File& machineFile)
    : settings (std::move (settingsFile)), machine (makeMachine()), player (*machine)
{
    machine->getStateInformation (freshState);

    juce::MemoryBlock saved;
    if (! (machineFile != juce::File() && openMachine (machineFile))
        && saved.fromBase64Encoding (settings->getValue (machineKey)) && saved.getSize() > 0)
        machine->setStateInformation (saved.getData(), (int) saved.getSize());

    devices.addAudioCallback (&player);
    devices.addMidiInputDeviceCallback ({}, &player);
    const auto audioSetup = settings->getXmlValue (audioKey);
    devices.initialise (0, 2, audioSetup.get(), true);
}

StandaloneHost::~StandaloneHost()
{
    save();
    devices.removeMidiInputDeviceCallback ({}, &player);
    devices.removeAudioCallback (&player);
    devices.closeAudioDevice();
}

bool StandaloneHost::openMachine (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data) || data.getSize() == 0)
        return false;
    machine->setStateInformation (data.getData(), (int) data.getSize());
    return true;
}

bool StandaloneHost::saveMachine (const juce::File& file) const
{
    juce::MemoryBlock data;
    machine->getStateInformation (data);
    return file.replaceWithData (data.getData(), data.getSize());
}

void StandaloneHost::resetMachine()
{
    machine->setStateInformation (freshState.getData(), (int) freshState.getSize());
}

void StandaloneHost::save()
{
    juce::MemoryBlock data;
    machine->getStateInformation (data);
    settings->setValue (machineKey, data.toBase64Encoding());
    // Only a device the user picked is remembered; otherwise the next run chooses afresh.
    if (const auto audioSetup = devices.createStateXml())
        settings->setValue (audioKey, audioSetup.get());
    settings->saveIfNeeded();
}
} // namespace greel
