#include "processor/AudioFileReading.h"
#include "processor/SoundRate.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace greel
{
namespace
{
// More channels than any real drum recording has; a header claiming more is damage and would
// make the read buffer enormous.
constexpr unsigned maxFileChannels = 64;
constexpr juce::int64 minFileSamples = 64;

std::vector<float> channelCopy (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* data = buffer.getReadPointer (channel);
    return std::vector<float> (data, data + buffer.getNumSamples());
}
} // namespace

std::optional<FileSound> readSoundFile (const juce::File& file, double capSeconds)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return std::nullopt;

    const auto channels = reader->numChannels;
    const double rate = reader->sampleRate;
    if (channels == 0 || channels > maxFileChannels || ! isSaneSoundRate (rate)
        || reader->lengthInSamples < minFileSamples)
        return std::nullopt;

    const auto n = (int) std::min (reader->lengthInSamples, (juce::int64) (rate * capSeconds));

    try
    {
        juce::AudioBuffer<float> buffer ((int) channels, n);
        reader->read (&buffer, 0, n, 0, true, true);

        // A float file may hold NaN, infinity or values near the float limit; played, any would
        // poison the voice. Full scale is also all the saved 16-bit copy can keep, so a sound
        // plays the same after a project is reopened.
        for (int c = 0; c < (int) channels; ++c)
        {
            auto* data = buffer.getWritePointer (c);
            for (int i = 0; i < n; ++i)
                data[i] = std::isnan (data[i]) ? 0.0f : std::clamp (data[i], -1.0f, 1.0f);
        }

        FileSound sound;
        sound.rate = rate;
        sound.mono.assign ((size_t) n, 0.0f);
        for (int c = 0; c < (int) channels; ++c)
        {
            const auto* data = buffer.getReadPointer (c);
            for (int i = 0; i < n; ++i)
                sound.mono[(size_t) i] += data[i];
        }
        for (auto& x : sound.mono)
            x /= (float) channels;

        if (channels > 1)
        {
            sound.left = channelCopy (buffer, 0);
            sound.right = channelCopy (buffer, 1);
        }
        return sound;
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
}

std::shared_ptr<const Kit> readPreviewKit (const juce::File& file)
{
    auto sound = readSoundFile (file, 5.0);
    if (! sound)
        return nullptr;
    auto kit = std::make_shared<Kit>();
    kit->mono = std::move (sound->mono);
    kit->left = std::move (sound->left);
    kit->right = std::move (sound->right);
    kit->rate = sound->rate;
    Slice slice;
    slice.length = (int32_t) kit->mono.size();
    kit->slices.push_back (slice);
    return kit;
}
} // namespace greel
