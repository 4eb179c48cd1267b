/*
 * Runs the player as a JACK client with two audio outputs and MIDI in and out, at whatever rate
 * and block size JACK sets. The device's name is the client whose input ports the outputs are
 * connected to. The constructor opens the client and registers ports; open installs the process,
 * shutdown and latency callbacks; start swaps the framework callback under a spin lock and
 * activates the client last. Each cycle, process stores the port buffers and transport in members
 * that readMidi, writeMidi and transport() use during the callback. JackDeviceType lists
 * destination clients by scanning input ports with a temporary client.
 */
#include "standalone/JackDevice.h"

#include <algorithm>

namespace greel
{
namespace
{
// Port lists JACK hands out are freed by JACK.
struct PortList
{
    const jack::Library& lib;
    const char** names;

    // Lists only audio ports whose flags match; a null pattern matches every name.
    PortList (const jack::Library& library, jack_client_t* client, unsigned long flags)
        : lib (library), names (library.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags)) {}
    ~PortList()
    {
        if (names != nullptr)
            lib.free (names);
    }

    // The names are copied into the result, so it stays valid after the PortList is gone, as the
    // range-for loops below need.
    juce::StringArray all() const
    {
        juce::StringArray result;
        // A null list, meaning no matching ports, gives an empty array.
        for (auto* name = names; name != nullptr && *name != nullptr; ++name)
            result.add (juce::CharPointer_UTF8 (*name));
        return result;
    }
};

// The client part of a "client:port" name.
juce::String owner (const juce::String& portName)
{
    return portName.upToFirstOccurrenceOf (":", false, false);
}
} // namespace

JackDevice::JackDevice (const juce::String& connectTo)
    : juce::AudioIODevice (connectTo, "JACK")
{
    // With no library or no running server, client stays null and open reports the failure later;
    // JackNoStartServer keeps a server from being launched.
    if (lib == nullptr)
        return;
    client = lib->clientOpen (clientName, JackNoStartServer, nullptr);
    if (client == nullptr)
        return;
    outputs[0] = lib->portRegister (client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    outputs[1] = lib->portRegister (client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    midiIn = lib->portRegister (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    midiOut = lib->portRegister (client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
}

JackDevice::~JackDevice()
{
    close();
    // close runs first so the client is deactivated before it is closed.
    if (client != nullptr)
        lib->clientClose (client);
}

juce::StringArray JackDevice::getOutputChannelNames() { return { "left", "right" }; }
juce::StringArray JackDevice::getInputChannelNames() { return {}; }

juce::Array<double> JackDevice::getAvailableSampleRates()
{
    // Only JACK's current value is offered, or 0 without a client; the same holds for buffer
    // sizes.
    return { getCurrentSampleRate() };
}

juce::Array<int> JackDevice::getAvailableBufferSizes()
{
    return { getCurrentBufferSizeSamples() };
}

int JackDevice::getDefaultBufferSize() { return getCurrentBufferSizeSamples(); }

int JackDevice::getCurrentBufferSizeSamples()
{
    return client != nullptr ? (int) lib->bufferSize (client) : 0;
}

double JackDevice::getCurrentSampleRate()
{
    return client != nullptr ? (double) lib->sampleRate (client) : 0.0;
}

// JACK decides rate and block size for the whole graph; the arguments can only agree.
juce::String JackDevice::open (const juce::BigInteger&, const juce::BigInteger&, double, int)
{
    close();
    // A failed port registration gets the same message as a missing server.
    if (client == nullptr || outputs[0] == nullptr || outputs[1] == nullptr || midiIn == nullptr || midiOut == nullptr)
    {
        lastError = "No JACK server is running";
        return lastError;
    }
    lastError.clear();
    // JACK requires callbacks to be set before the client is activated.
    lib->setProcessCallback (client, processCallback, this);
    lib->onShutdown (client, shutdownCallback, this);
    lib->setLatencyCallback (client, latencyCallback, this);
    opened = true;
    return {};
}

// The client joins the graph once the machine is ready for it, so the graph learns the outputs'
// latency as they appear and is never played silence by a machine not yet started.
bool JackDevice::activate()
{
    // Repeated calls do nothing.
    if (active)
        return true;
    if (lib->activate (client) != 0)
    {
        lastError = "JACK refused to activate the client";
        return false;
    }
    active = true;
    // JACK connects ports only for an active client, so connecting follows activation.
    connectOutputs();
    return true;
}

// Connects to the destination's first one or two audio inputs. With only "system:playback_1", both
// left and right go to it.
void JackDevice::connectOutputs()
{
    juce::StringArray targets;
    for (const auto& port : PortList (*lib, client, JackPortIsInput).all())
        if (owner (port) == getName())
            targets.add (port);
    if (targets.isEmpty())
        return;
    // A mono destination gets both sides.
    for (int side = 0; side < 2; ++side)
        lib->connect (client, lib->portName (outputs[side]), targets[juce::jmin (side, targets.size() - 1)].toRawUTF8());
}

void JackDevice::close()
{
    // stop comes first, so the framework callback is stopped before the client leaves the graph.
    // Once the server has shut down, deactivation is skipped.
    stop();
    if (active && ! serverGone.load())
        lib->deactivate (client);
    active = false;
    opened = false;
}

bool JackDevice::isOpen() { return opened && ! serverGone.load(); }

void JackDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // Re-starting with the current callback does nothing.
    if (! opened || newCallback == callback)
        return;
    // The new callback is prepared before the swap, because process may call it as soon as the
    // lock is released.
    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);
    juce::AudioIODeviceCallback* old = nullptr;
    {
        // Taking the lock waits out a running cycle, so the old callback is never called after the
        // swap. audioDeviceStopped is called outside the lock.
        const juce::SpinLock::ScopedLockType hold (callbackLock);
        old = callback;
        callback = newCallback;
    }
    if (old != nullptr)
        old->audioDeviceStopped();
    // Joining the graph last: the machine plays from the first cycle the graph gives it.
    if (newCallback != nullptr && ! activate())
        stop();
}

void JackDevice::stop() { start (nullptr); }
bool JackDevice::isPlaying() { return callback != nullptr; }
juce::String JackDevice::getLastError() { return serverGone.load() ? "The JACK server has stopped" : lastError; }
int JackDevice::getCurrentBitDepth() { return 32; }
// Bits 0 and 1: both outputs.
juce::BigInteger JackDevice::getActiveOutputChannels() const { return juce::BigInteger (3); }
juce::BigInteger JackDevice::getActiveInputChannels() const { return {}; }
// JACK reports latency to the graph per port; the device adds none of its own.
int JackDevice::getOutputLatencyInSamples() { return 0; }
int JackDevice::getInputLatencyInSamples() { return 0; }

int JackDevice::processCallback (jack_nframes_t frames, void* self)
{
    static_cast<JackDevice*> (self)->process ((int) frames);
    // Returning 0 keeps JACK running the client.
    return 0;
}

void JackDevice::shutdownCallback (void* self)
{
    // Only a flag is set here; isOpen, close and getLastError read it later.
    static_cast<JackDevice*> (self)->serverGone.store (true);
}

// The outputs carry what the machine started its latency ago: a recorder downstream learns it
// from their capture latency. A note into midi_in is heard that much later than the outputs'
// own way to the speakers, for a sequencer upstream that sends early.
void JackDevice::latencyCallback (jack_latency_callback_mode_t mode, void* self)
{
    auto& device = *static_cast<JackDevice*> (self);
    const auto frames = (jack_nframes_t) device.outputLatency.load();
    // In capture mode, both outputs and midi_out report exactly the machine's latency as their
    // range.
    if (mode == JackCaptureLatency)
    {
        jack_latency_range_t range { frames, frames };
        for (auto* port : { device.outputs[0], device.outputs[1], device.midiOut })
            device.lib->portSetLatencyRange (port, JackCaptureLatency, &range);
        return;
    }
    // In playback mode, midi_in gets the larger of the two outputs' downstream ranges plus the
    // machine's latency. Outputs at {256, 512} and {256, 256} with 64 frames give midi_in {320,
    // 576}.
    jack_latency_range_t downstream { 0, 0 };
    for (auto* port : { device.outputs[0], device.outputs[1] })
    {
        jack_latency_range_t range {};
        device.lib->portGetLatencyRange (port, JackPlaybackLatency, &range);
        downstream = { std::max (downstream.min, range.min), std::max (downstream.max, range.max) };
    }
    jack_latency_range_t range { downstream.min + frames, downstream.max + frames };
    device.lib->portSetLatencyRange (device.midiIn, JackPlaybackLatency, &range);
}

void JackDevice::setOutputLatency (int frames)
{
    // JACK is asked to recompute only when the value changed on an active client; recomputing runs
    // latencyCallback again.
    if (outputLatency.exchange (frames) != frames && active && ! serverGone.load())
        lib->recomputeTotalLatencies (client);
}

void JackDevice::process (int frames) noexcept
{
    float* out[2] = { static_cast<float*> (lib->portBuffer (outputs[0], (jack_nframes_t) frames)),
                      static_cast<float*> (lib->portBuffer (outputs[1], (jack_nframes_t) frames)) };
    // Stored before the callback runs, so readMidi and writeMidi called from inside it see this
    // cycle's buffers.
    cycleMidi = lib->portBuffer (midiIn, (jack_nframes_t) frames);
    cycleMidiOut = lib->portBuffer (midiOut, (jack_nframes_t) frames);
    // JACK requires a MIDI output buffer to be cleared each cycle before events are written.
    lib->midiClearBuffer (cycleMidiOut);
    cycleFrames = frames;
    jack_position_t position {};
    const auto state = lib->transportQuery (client, &position);
    cycleTransport = transportMoment (position, state);

    // If start holds the lock, this cycle plays silence rather than wait on the message thread.
    const juce::SpinLock::ScopedTryLockType hold (callbackLock);
    if (hold.isLocked() && callback != nullptr)
    {
        callback->audioDeviceIOCallbackWithContext (nullptr, 0, out, 2, frames, {});
    }
    else
    {
        juce::FloatVectorOperations::clear (out[0], frames);
        juce::FloatVectorOperations::clear (out[1], frames);
    }
    // Cleared so that MIDI calls made outside a cycle do nothing.
    cycleMidi = nullptr;
    cycleMidiOut = nullptr;
}

void JackDevice::writeMidi (int frame, const uint8_t* bytes, int size) noexcept
{
    // A full port buffer drops the message rather than wait.
    if (cycleMidiOut != nullptr && frame >= 0 && frame < cycleFrames)
        lib->midiEventWrite (cycleMidiOut, (jack_nframes_t) frame, bytes, (size_t) size);
}

void JackDevice::readMidi (juce::MidiBuffer& destination, int start, int count, int maxEvents) const noexcept
{
    if (cycleMidi == nullptr)
        return;
    const auto events = lib->midiEventCount (cycleMidi);
    for (uint32_t i = 0; i < events && maxEvents > 0; ++i)
    {
        jack_midi_event_t event;
        // Only messages of 1 to 3 bytes pass; longer messages and failed reads are skipped.
        if (lib->midiEventGet (&event, cycleMidi, i) != 0 || event.size == 0 || event.size > 3)
            continue;
        const int frame = (int) event.time;
        // Events outside the window neither go out nor count toward maxEvents. With start 64 and
        // count 64, an event at frame 100 is placed at 36.
        if (frame >= start && frame < start + count)
        {
            destination.addEvent (event.buffer, (int) event.size, frame - start);
            --maxEvents;
        }
    }
}

JackDeviceType::JackDeviceType() : juce::AudioIODeviceType ("JACK") {}

void JackDeviceType::scanForDevices()
{
    destinations.clear();
    const auto* lib = jack::library();
    if (lib == nullptr)
        return;
    // A short-lived client used only to list ports; it is closed at the end of the scan.
    auto* scanner = lib->clientOpen ("QV Greel scan", JackNoStartServer, nullptr);
    if (scanner == nullptr)
        return;
    for (const auto& port : PortList (*lib, scanner, JackPortIsInput).all())
        if (owner (port) != JackDevice::clientName)
            destinations.addIfNotAlreadyThere (owner (port));
    // The sound card's playback, wherever the server lists it ("system" under jackd).
    const auto physical = PortList (*lib, scanner, JackPortIsInput | JackPortIsPhysical).all();
    // The index is that of the owner of the first physical input port, or 0 when there is none or
    // its owner is not listed.
    defaultIndex = physical.isEmpty() ? 0 : juce::jmax (0, destinations.indexOf (owner (physical[0])));
    lib->clientClose (scanner);
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? juce::StringArray() : destinations;
}

int JackDeviceType::getDefaultDeviceIndex (bool) const { return defaultIndex; }

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return (device == nullptr || asInput) ? -1 : destinations.indexOf (device->getName());
}

bool JackDeviceType::hasSeparateInputsAndOutputs() const { return true; }

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String&)
{
    // Only names from the last scan create a device; any other name gives nullptr.
    return destinations.contains (outputDeviceName) ? new JackDevice (outputDeviceName) : nullptr;
}
} // namespace greel
