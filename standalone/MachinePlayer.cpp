/*
 * Drives the machine from a device callback. Each cycle is cut into pieces no longer than the
 * prepared block, and each piece is given its MIDI and play-head position, rendered into a private
 * stereo buffer, and copied out. MIDI from enabled inputs crosses threads through a lock-free
 * fifo. When the device offers CyclePorts, hits become notes in a NoteQueue, released to its MIDI
 * output against a frame count reset at each start.
 */
#include "standalone/MachinePlayer.h"

#include "pattern/StepEffects.h"
#include "processor/PluginProcessor.h"
#include "standalone/CyclePorts.h"

#include <algorithm>
#include <cmath>

namespace greel
{
MachinePlayer::MachinePlayer (GreelAudioProcessor& machineToPlay) : machine (machineToPlay) {}

void MachinePlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // This is null for devices without CyclePorts, and then the play head, port MIDI and note
    // output are all skipped.
    ports = dynamic_cast<CyclePorts*> (device);
    sampleRate = device->getCurrentSampleRate();
    blockSize = juce::jmax (1, device->getCurrentBufferSizeSamples());
    buffer.setSize (2, blockSize);
    // Room for the queue and a block's worth of port events, so adding them never allocates.
    midi.ensureSize (16 * (queued.size() + maxPortEvents));
    machine.setPlayHead (ports != nullptr ? &head : nullptr);
    machine.setRateAndBufferSizeDetails (sampleRate, blockSize);
    machine.prepareToPlay (sampleRate, blockSize);
    // Waiting notes count frames from the previous start, so they are cleared together with the
    // counter.
    framesPlayed = 0;
    notes.clear();
    if (ports != nullptr)
        ports->setOutputLatency (machine.getLatencySamples());
}

void MachinePlayer::audioDeviceStopped()
{
    machine.releaseResources();
    machine.setPlayHead (nullptr);
    ports = nullptr;
}

void MachinePlayer::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                      int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    const TransportMoment transport = ports != nullptr ? ports->transport() : TransportMoment {};

    // A graph may hand out a longer block than the one prepared for: play it in pieces.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        // For a 1000-frame cycle with a 256-frame block, the pieces start at 0, 256, 512 and 768,
        // and the last is 232 frames long.
        const int count = juce::jmin (blockSize, numSamples - start);
        midi.clear();
        if (start == 0)
            takeQueuedMidi();
        if (ports != nullptr)
        {
            ports->readMidi (midi, start, count, maxPortEvents);
            head.place (transport, start, sampleRate, machine.tempoParam->load());
        }

        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, count);
        piece.clear();
        machine.processBlock (piece, midi);
        if (ports != nullptr)
            queueBlockHits (framesPlayed + start);

        for (int channel = 0; channel < numOutputs; ++channel)
            if (outputs[channel] != nullptr)
                juce::FloatVectorOperations::copy (outputs[channel] + start, piece.getReadPointer (juce::jmin (channel, 1)), count);
    }

    if (ports != nullptr)
        notes.take (framesPlayed + numSamples, [this] (const NoteQueue::Event& event)
        {
            // A note due before this cycle's first frame goes out at frame 0 rather than being
            // lost.
            ports->writeMidi ((int) juce::jmax<int64_t> (0, event.frame - framesPlayed), event.bytes, 3);
        });
    framesPlayed += numSamples;
}

void MachinePlayer::queueBlockHits (int64_t blockFrame) noexcept
{
    // A hit is heard the machine's latency after it starts; its note goes out at the same frame.
    // The note lasts half a step at the tempo played, as in the beat's MIDI file.
    const int64_t heard = blockFrame + machine.getLatencySamples();
    const double stepBeats = rateBeats[std::clamp ((int) machine.rateParam->load(), 0, 4)];
    // At 48000 Hz and 120 bpm a beat is 24000 frames, so a 0.25-beat step gives a 0.125-beat note
    // of 3000 frames. The floors keep a note at least a sixteenth of a beat and one frame long.
    const double beatFrames = 60.0 / std::max ((double) machine.shownTempo.load(), 20.0) * sampleRate;
    const auto length = (int64_t) std::max (1.0, std::max (stepBeats * 0.5, 1.0 / 16.0) * beatFrames);

    // Hits come in the order of the machine's pool; notes must leave in frame order.
    const int count = machine.blockHitCount;
    std::array<int, 512> order;
    for (int i = 0; i < count; ++i)
    {
        int at = i;
        // Insertion sort with a strict comparison, so hits at the same offset keep their pool
        // order.
        for (; at > 0 && machine.blockHits[order[(size_t) (at - 1)]].offset > machine.blockHits[i].offset; --at)
            order[(size_t) at] = order[(size_t) (at - 1)];
        order[(size_t) at] = i;
    }
    for (int i = 0; i < count; ++i)
    {
        const auto& hit = machine.blockHits[order[(size_t) i]];
        const int velocity = std::clamp ((int) std::round (hit.velocity * 127.0f), 1, 127);
        // Track 0 plays note 36, track 1 plays note 37, and so on; velocity is raised to at least
        // 1, so a note-on never reads as a note-off.
        notes.add (heard + hit.offset, 36 + hit.track, velocity, length);
    }
}

void MachinePlayer::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    if (size > 3)
        return;
    // The write commits when the scope ends, after the bytes are copied, so the audio thread never
    // sees a half-filled slot; when the fifo is full, the message is dropped.
    const auto scope = queue.write (1);
    if (scope.blockSize1 < 1)
        return;
    std::copy (message.getRawData(), message.getRawData() + size, queued[(size_t) scope.startIndex1].begin());
    queuedSizes[(size_t) scope.startIndex1] = size;
}

void MachinePlayer::takeQueuedMidi() noexcept
{
    // Everything ready is taken in the two ranges either side of the ring's wrap; the slots are
    // freed only when the scope ends, after addEvent has copied them.
    const auto scope = queue.read (queue.getNumReady());
    for (int i = 0; i < scope.blockSize1; ++i)
        midi.addEvent (queued[(size_t) (scope.startIndex1 + i)].data(), queuedSizes[(size_t) (scope.startIndex1 + i)], 0);
    for (int i = 0; i < scope.blockSize2; ++i)
        midi.addEvent (queued[(size_t) (scope.startIndex2 + i)].data(), queuedSizes[(size_t) (scope.startIndex2 + i)], 0);
}
} // namespace greel
