#pragma once

#include "standalone/MachinePlayer.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class GreelAudioProcessor;

namespace greel
{
// The standalone program's audio side: one machine, played through JACK when a server is
// running and through ALSA otherwise; the device chosen and the machine itself are kept in
// the settings file between runs.
class StandaloneHost
{
public:
    // Starts the machine as it was left, or as the given saved machine file has it.
    StandaloneHost (std::unique_ptr<juce::PropertiesFile> settings, const juce::File& machineFile);
    ~StandaloneHost();

    GreelAudioProcessor& getMachine() { return *machine; }
    juce::AudioDeviceManager& getDevices() { return devices; }
    juce::PropertiesFile& getSettings() { return *settings; }

    // A saved machine file (the plug-in's state block): false when it cannot be read; a
    // block the machine refuses changes nothing.
    bool openMachine (const juce::File& file);
    bool saveMachine (const juce::File& file) const;
    void resetMachine();
    void save();

private:
    // JACK comes first, so a running server is chosen when nothing else was picked before.
    struct Devices : juce::AudioDeviceManager
    {
        void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;
    };

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<GreelAudioProcessor> machine;
    juce::MemoryBlock freshState;
    MachinePlayer player;
    Devices devices;
};
} // namespace greel
