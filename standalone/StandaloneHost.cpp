/*
 * Owns the standalone machine, its player and JUCE's device manager, and keeps the machine and the
 * audio setup in the settings file between runs. Construction records the fresh state, loads the
 * command-line file or else the state kept last time, and only then opens devices. Destruction
 * saves before it removes the callbacks and closes the device. A loaded file is checked for size
 * and contents before the machine sees its bytes, and each failure returns a short reason.
 */
#include "standalone/StandaloneHost.h"

#include "processor/PluginProcessor.h"
#include "processor/StateBlockCheck.h"
#include "standalone/JackDevice.h"

#include <limits>

namespace greel
{
namespace
{
const char* const machineKey = "machine";
const char* const audioKey = "audioSetup";
const char* const chosenTypeKey = "audioType";

// Far beyond a machine with eight long stereo sounds: a larger file is something else, and is
// not read into memory to find that out.
constexpr juce::int64 largestMachineFile = 256 * 1024 * 1024;

std::unique_ptr<GreelAudioProcessor> makeMachine()
{
    // The wrapper type applies to the processor constructed next, so it is set just around this
    // construction and cleared afterwards.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto machine = std::make_unique<GreelAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return machine;
}

// What the machine itself accepts: its own state block, whole.
bool isMachine (const void* data, size_t size)
{
    // The plausibility check and the XML reader take an int size, so anything larger is refused
    // before the cast could wrap.
    if (size > (size_t) std::numeric_limits<int>::max() || ! isPlausibleStateBlock (data, (int) size))
        return false;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase ("STATE");
}

bool hasDevices (juce::AudioIODeviceType& type)
{
    return ! type.getDeviceNames (false).isEmpty();
}

// The saved setup for starting on the given type; a setup saved for another type keeps only
// its MIDI inputs and takes the type's default device.
std::unique_ptr<juce::XmlElement> setupFor (std::unique_ptr<juce::XmlElement> saved, juce::AudioIODeviceType& type)
{
    if (saved == nullptr || ! saved->hasTagName ("DEVICESETUP"))
        saved = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    if (saved->getStringAttribute ("deviceType") == type.getTypeName() && saved->hasAttribute ("audioOutputDeviceName"))
        return saved;
    // Take a setup saved for ALSA but opened on JACK: the device names, rate, buffer size and
    // channel masks go, the MIDI inputs stay, and JACK's default output is named instead.
    for (const char* attribute : { "audioDeviceName", "audioInputDeviceName", "audioOutputDeviceName", "audioDeviceRate",
                                   "audioDeviceBufferSize", "audioDeviceInChans", "audioDeviceOutChans" })
        saved->removeAttribute (attribute);
    const auto names = type.getDeviceNames (false);
    saved->setAttribute ("deviceType", type.getTypeName());
    // A default index of -1 falls back to the first name; openDevices passes only types that have
    // devices, so the list is never empty.
    saved->setAttribute ("audioOutputDeviceName", names[juce::jmax (0, type.getDefaultDeviceIndex (false))]);
    return saved;
}
} // namespace

void StandaloneHost::Devices::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    // JACK is added before ALSA so the fallback search reaches it first; ALSA is added only when
    // the build can create it.
    types.add (new JackDeviceType());
    if (auto* alsa = juce::AudioIODeviceType::createAudioIODeviceType_ALSA())
        types.add (alsa);
}

StandaloneHost::StandaloneHost (std::unique_ptr<juce::PropertiesFile> settingsFile, const juce::File& machineFile)
    : settings (std::move (settingsFile)), machine (makeMachine()), player (*machine)
{
    // Taken before any file or kept state is loaded, so resetMachine returns the machine to its
    // defaults.
    machine->getStateInformation (freshState);

    if (machineFile != juce::File())
        fileProblem = openMachine (machineFile);
    if (machineFile == juce::File() || fileProblem.isNotEmpty())
    {
        juce::MemoryBlock kept;
        // An empty or undecodable kept value leaves the fresh machine as it is.
        if (kept.fromBase64Encoding (settings->getValue (machineKey)) && kept.getSize() > 0)
            machine->setStateInformation (kept.getData(), (int) kept.getSize());
    }

    openDevices();
}

StandaloneHost::~StandaloneHost()
{
    // Saved while the device is still open, so createStateXml records the setup in use.
    save();
    devices.removeMidiInputDeviceCallback ({}, &player);
    devices.removeAudioCallback (&player);
    devices.closeAudioDevice();
}

void StandaloneHost::openDevices()
{
    devices.addAudioCallback (&player);
    devices.addMidiInputDeviceCallback ({}, &player);

    // The type the user picked, when it has a device; otherwise the first with one, JACK first.
    // A setup saved while falling back to another type never keeps the program off JACK.
    juce::AudioIODeviceType* type = nullptr;
    const auto chosen = settings->getValue (chosenTypeKey);
    for (auto* candidate : devices.getAvailableDeviceTypes())
        if (candidate->getTypeName() == chosen && hasDevices (*candidate))
            type = candidate;
    for (auto* candidate : devices.getAvailableDeviceTypes())
        if (type == nullptr && hasDevices (*candidate))
            type = candidate;

    if (type == nullptr)
    {
        deviceProblem = "No JACK server is running, and no other audio device was found";
        devices.initialise (0, 2, nullptr, false);
        return;
    }
    const auto setup = setupFor (settings->getXmlValue (audioKey), *type);
    // Passing true lets the manager fall back to a default device when the saved one will not
    // open; only the first line of any error is kept.
    const auto error = devices.initialise (0, 2, setup.get(), true);
    if (error.isNotEmpty())
        deviceProblem = type->getTypeName() + " would not open: " + error.upToFirstOccurrenceOf ("\n", false, false);
}

juce::String StandaloneHost::openMachine (const juce::File& file)
{
    // The cheap checks come first, and the size is tested before a single byte is read.
    if (file.isDirectory())
        return "it is a folder";
    if (! file.existsAsFile())
        return "there is no such file";
    if (file.getSize() > largestMachineFile)
        return "it is far too large to be a saved machine";
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return "it cannot be read";
    return loadMachine (data.getData(), data.getSize());
}

juce::String StandaloneHost::loadMachine (const void* data, size_t size)
{
    if (! isMachine (data, size))
        return "it is not a saved QV Greel machine";
    // isMachine has already confirmed that the size fits in an int.
    machine->setStateInformation (data, (int) size);
    return {};
}

bool StandaloneHost::saveMachine (const juce::File& file) const
{
    juce::MemoryBlock data;
    machine->getStateInformation (data);
    // Returns false when the file could not be written; the machine is unchanged either way.
    return file.replaceWithData (data.getData(), data.getSize());
}

void StandaloneHost::resetMachine()
{
    machine->setStateInformation (freshState.getData(), (int) freshState.getSize());
}

void StandaloneHost::deviceTypeChosen (const juce::String& type)
{
    // Written to disk at once rather than waiting for the next save().
    settings->setValue (chosenTypeKey, type);
    settings->saveIfNeeded();
}

juce::String StandaloneHost::silence()
{
    if (auto* device = devices.getCurrentAudioDevice())
    {
        // An open, playing device means sound, which is reported as an empty string.
        if (device->isOpen() && device->isPlaying())
            return {};
        const auto error = device->getLastError();
        return error.isNotEmpty() ? error.upToFirstOccurrenceOf ("\n", false, false) : "The audio device has stopped";
    }
    return deviceProblem.isNotEmpty() ? deviceProblem : "No audio device is open";
}

void StandaloneHost::save()
{
    juce::MemoryBlock data;
    machine->getStateInformation (data);
    settings->setValue (machineKey, data.toBase64Encoding());
    // Only a setup the manager can describe is stored; otherwise the one saved earlier stays.
    if (const auto audioSetup = devices.createStateXml())
        settings->setValue (audioKey, audioSetup.get());
    settings->saveIfNeeded();
}
} // namespace greel
