/*
 * Loads a user sound for a track, trims it and hands it to the audio thread as a shared Kit.
 * installTrackSample finds the peak, cuts the quiet lead-in, caps the length, builds a one-slice
 * kit, makes the 16-bit copies kept for saving, and only then changes members. publishKit keeps
 * the owning pointer on this side and stores a raw pointer for the audio thread. A replaced kit is
 * parked in retiredKits with a timestamp and freed only by a later publish once its age passes the
 * grace period, so a raw pointer still in use keeps pointing at live memory.
 */
#include "processor/AudioFileReading.h"
#include "processor/PluginProcessor.h"
#include "processor/SoundCodec.h"
#include "processor/TrackSlots.h"

#include <algorithm>
#include <cmath>

namespace
{
// Passed to readSoundFile; installTrackSample later keeps at most 4 seconds of whatever it
// returns.
constexpr double trackFileCapSeconds = 6.0;
// How long a replaced kit must sit in retiredKits before a later publishKit may drop it; the
// preview's hold is longer.
constexpr unsigned trackGraceMs = 5000;
constexpr unsigned previewGraceMs = 6000;

// Drops the first count samples (or all of them, when there are fewer).
void dropFront (std::vector<float>& samples, size_t count)
{
    // The min keeps the iterator inside the vector: count 10 on 4 samples erases all 4, and an
    // empty stereo vector stays empty.
    samples.erase (samples.begin(), samples.begin() + (std::ptrdiff_t) std::min (count, samples.size()));
}

void shortenTo (std::vector<float>& samples, size_t cap)
{
    if (samples.size() > cap)
        samples.resize (cap);
}
} // namespace

// A file that fails to read leaves the track as it was. On success, the voice is set through
// setValueNotifyingHost, so the host sees it.
void GreelAudioProcessor::loadTrackSample (int track, const juce::File& file)
{
    auto sound = greel::readSoundFile (file, trackFileCapSeconds);
    if (! sound)
        return;

    installTrackSample (track, std::move (sound->mono), sound->rate, file.getFileNameWithoutExtension(),
                        std::move (sound->left), std::move (sound->right));

    if (auto* voice = apvts.getParameter (tid ("voice", track)))
        voice->setValueNotifyingHost (voice->convertTo0to1 ((float) greel::userSoundVoice));
}

void GreelAudioProcessor::installTrackSample (int track, std::vector<float> mono, double rate,
                                              const juce::String& name, std::vector<float> left,
                                              std::vector<float> right)
{
    // Starting above zero keeps the 2 % threshold positive. For an all-silent sound no sample
    // reaches it, so onset is the whole length and only the last pre samples survive.
    float peak = 0.000001f;
    for (auto x : mono)
        peak = std::max (peak, std::abs (x));

    // Start 3 ms before the first sample at 2 % of the peak, and keep at most 4 seconds.
    const auto onset = (size_t) (std::find_if (mono.begin(), mono.end(),
                                               [peak] (float x) { return std::abs (x) >= 0.02f * peak; })
                                 - mono.begin());
    // At 48000 Hz pre is 144 and cap is 192000. An onset at 1000 drops 856 samples from each
    // channel, so the onset lands at index 144.
    const auto pre = (size_t) (0.003 * rate);
    const auto cap = (size_t) (4.0 * rate);
    if (onset > pre)
        for (auto* samples : { &mono, &left, &right })
            dropFront (*samples, onset - pre);
    for (auto* samples : { &mono, &left, &right })
        shortenTo (*samples, cap);
    // A stereo pair is kept only when both sides match mono's length after trimming; otherwise the
    // kit carries mono alone.
    if (left.size() != mono.size() || right.size() != left.size())
    {
        left.clear();
        right.clear();
    }

    auto kit = std::make_shared<greel::Kit>();
    kit->mono = std::move (mono);
    kit->left = std::move (left);
    kit->right = std::move (right);
    kit->rate = rate;
    greel::Slice slice;
    // The single slice spans the whole trimmed sound.
    slice.length = (int32_t) kit->mono.size();
    slice.peak = peak;
    kit->slices.push_back (slice);

    // Everything that can fail to allocate happens before the first member changes.
    auto savedLeft = greel::toSixteenBit (kit->left.empty() ? kit->mono : kit->left);
    // For a mono sound the left copy is made from mono and the right copy is empty.
    auto savedRight = greel::toSixteenBit (kit->right);

    trackSampleLeft[track] = std::move (savedLeft);
    trackSampleRight[track] = std::move (savedRight);
    trackSampleRates[track] = rate;
    trackSampleNames[track] = name;
    // The previous kit of this track goes to retiredKits here rather than being freed.
    publishKit (trackKits[track], trackKitPtrs[track], std::move (kit), trackGraceMs);
}

void GreelAudioProcessor::clearTrackSample (int track)
{
    // The kit is parked rather than freed, because the audio thread may still read through the raw
    // pointer.
    if (trackKits[track] != nullptr)
        retiredKits.emplace_back (juce::Time::getMillisecondCounter(), trackKits[track]);
    trackKits[track].reset();
    trackKitPtrs[track].store (nullptr, std::memory_order_release);
    trackSampleLeft[track].clear();
    trackSampleRight[track].clear();
    trackSampleNames[track] = {};

    // A legacy kit that gives this track a slice keeps serving "YOUR SOUND".
    if (legacyKit != nullptr && legacyKit->assigned[(size_t) track] >= 0)
        return;

    // Only a voice set above userSoundVoice - 1 is reset to the track's default, for example track
    // 0 goes to voice 1.
    if (auto* voice = apvts.getParameter (tid ("voice", track)))
        if (voice->convertFrom0to1 (voice->getValue()) > (float) (greel::userSoundVoice - 1))
            voice->setValueNotifyingHost (voice->convertTo0to1 ((float) greel::defaultVoice[track]));
}

void GreelAudioProcessor::publishKit (std::shared_ptr<const greel::Kit>& owner, std::atomic<const greel::Kit*>& raw,
                                      std::shared_ptr<const greel::Kit> kit, unsigned graceMs)
{
    const auto now = (unsigned) juce::Time::getMillisecondCounter();
    // Every entry is aged against this call's graceMs, whatever kind of kit it holds. Unsigned
    // subtraction survives counter wraparound: an entry at 4294967000 with now at 500 has age 796.
    retiredKits.erase (std::remove_if (retiredKits.begin(), retiredKits.end(),
                                       [now, graceMs] (const auto& entry) { return now - entry.first > graceMs; }),
                       retiredKits.end());
    if (owner != nullptr)
        retiredKits.emplace_back (now, owner);
    owner = std::move (kit);
    // Owner is set before the release store, so the published pointer always has an owner; the
    // store pairs with the audio thread's acquire load.
    raw.store (owner.get(), std::memory_order_release);
}

void GreelAudioProcessor::previewKitHandOver (std::shared_ptr<const greel::Kit> kit)
{
    publishKit (previewKit, previewKitPtr, std::move (kit), previewGraceMs);
    // Raised after the pointer is published, which is the order startPreviewIfRequested relies on.
    // A null kit is allowed and makes the preview stop.
    previewRequests.fetch_add (1, std::memory_order_release);
}
