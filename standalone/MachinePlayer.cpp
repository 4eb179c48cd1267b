#include "standalone/MachinePlayer.h"

#include "standalone/JackDevice.h"

namespace greel
{
MachinePlayer::MachinePlayer (juce::AudioProcessor& machineToPlay) : machine (machineToPlay) {}

void MachinePlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    jack = dynamic_cast<const JackDevice*> (device);
    const double rate = device->getCurrentSampleRate();
    blockSize = juce::jmax (1, device->getCurrentBufferSizeSamples());
    buffer.setSize (2, blockSize);
    // Room for the queue and a block's worth of JACK events, so adding them never allocates.
    midi.ensureSize (16 * (queued.size() + maxJackEvents));
    machine.setRateAndBufferSizeDetails (rate, blockSize);
    machine.prepareToPlay (rate, blockSize);
}

void MachinePlayer::audioDeviceStopped()
{
    machine.releaseResources();
    jack = nullptr;
}

void MachinePlayer::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                      int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // A graph may hand out a longer block than the one prepared for: play it in pieces.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int count = juce::jmin (blockSize, numSamples - start);
        midi.clear();
        if (start == 0)
            takeQueuedMidi();
        if (jack != nullptr)
            jack->addCycleMidi (midi, start, count, maxJackEvents);

        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, count);
        piece.clear();
        machine.processBlock (piece, midi);

        for (int channel = 0; channel < numOutputs; ++channel)
            if (outputs[channel] != nullptr)
                juce::FloatVectorOperations::copy (outputs[channel] + start, piece.getReadPointer (juce::jmin (channel, 1)), count);
    }
}

void MachinePlayer::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    if (size > 3)
        return;
    const auto scope = queue.write (1);
    if (scope.blockSize1 < 1)
        return;
    std::copy (message.getRawData(), message.getRawData() + size, queued[(size_t) scope.startIndex1].begin());
    queuedSizes[(size_t) scope.startIndex1] = size;
}

void MachinePlayer::takeQueuedMidi() noexcept
{
    const auto scope = queue.read (queue.getNumReady());
    for (int i = 0; i < scope.blockSize1; ++i)
        midi.addEvent (queued[(size_t) (scope.startIndex1 + i)].data(), queuedSizes[(size_t) (scope.startIndex1 + i)], 0);
    for (int i = 0; i < scope.blockSize2; ++i)
        midi.addEvent (queued[(size_t) (scope.startIndex2 + i)].data(), queuedSizes[(size_t) (scope.startIndex2 + i)], 0);
}
} // namespace greel
