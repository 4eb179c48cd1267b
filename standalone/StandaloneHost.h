#pragma once

#include "standalone/MachinePlayer.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class GreelAudioProcessor;

namespace greel
{
// The standalone program's audio side: one machine, played through JACK whenever a server is
// running (unless the user picked another type of device) and through ALSA otherwise; the
// device and the machine itself are kept in the settings file between runs.
class StandaloneHost
{
public:
    // Starts the machine given as a saved machine file; when there is none, or it is not a
    // machine (see startProblem), the machine kept from last time.
    StandaloneHost (std::unique_ptr<juce::PropertiesFile> settings, const juce::File& machineFile);
    ~StandaloneHost();

    GreelAudioProcessor& getMachine() { return *machine; }
    juce::AudioDeviceManager& getDevices() { return devices; }
    juce::PropertiesFile& getSettings() { return *settings; }

    // Why the machine file given at the start was not opened, or empty.
    const juce::String& startProblem() const { return fileProblem; }

    // Only a saved machine replaces the machine: otherwise these say why, and nothing changes.
    juce::String openMachine (const juce::File& file);
    juce::String loadMachine (const void* data, size_t size);
    bool saveMachine (const juce::File& file) const;
    void resetMachine();

    // The device type the user picked in the settings: every later start uses it when it has
    // a device to play through.
    void deviceTypeChosen (const juce::String& type);
    // Why nothing can be heard now (a sentence), or empty while a device plays.
    juce::String silence();
    void save();

private:
    // JACK comes first, so a running server is chosen when the user picked nothing else.
    struct Devices : juce::AudioDeviceManager
    {
        void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;
    };

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<GreelAudioProcessor> machine;
    juce::MemoryBlock freshState;
    juce::String fileProblem;
    juce::String deviceProblem;
    MachinePlayer player;
    Devices devices;

    void openDevices();
};
} // namespace greel
