/*
 * Tests how the processor turns audio files into per-track kits. loadTrackSample reads, trims and
 * caps a sound, publishes a kit through trackKitPtrs, keeps a 16-bit copy and a name for saving,
 * and switches the track's voice. clearTrackSample undoes this and picks a voice, and replaced
 * kits wait in retiredKits until their grace period has passed. Each test uses a fresh processor,
 * calls the message-thread methods directly and reads the processor's public members. Hand-built
 * WAV headers check files whose headers claim more than their bodies hold.
 */
#include "StateTestSupport.h"

#include "processor/AudioFileReading.h"
#include "processor/TrackSlots.h"

using namespace statetest;

namespace
{
// A sine whose phase starts at 0.3, so sample silentLead is already loud (about 0.3 times the
// amplitude) and everything before it is exactly zero; e.g. tone (4, 1, 0.2, 1) gives 0, sin 0.3,
// sin 0.5, sin 0.7.
std::vector<float> tone (size_t n, float amplitude, float step, size_t silentLead = 0)
{
    std::vector<float> out (n, 0.0f);
    for (size_t i = silentLead; i < n; ++i)
        out[i] = amplitude * std::sin (0.3f + step * (float) (i - silentLead));
    return out;
}

struct ParameterChanges : juce::AudioProcessorListener
{
    std::vector<std::pair<int, float>> seen;
    // Records what a host would hear: the parameter index and its normalised value.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { seen.emplace_back (index, value); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

int parameterIndex (GreelAudioProcessor& m, const juce::String& id)
{
    return m.apvts.getParameter (id)->getParameterIndex();
}

// A PCM WAV header written by hand, so it can claim whatever it likes.
juce::File handMadeWav (const TempFolder& folder, const juce::String& name, int channels, int rate, juce::uint32 dataBytes,
                        int bytesPresent)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size is the 36 header bytes after this field plus the claimed dataBytes, not the
    // bytes actually written.
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (rate);
    // The byte rate is worked out unsigned, so the 2,000,000,000 Hz case gives 4,000,000,000
    // without signed overflow; writeInt stores the same 32 bits.
    out.writeInt ((int) ((juce::uint32) rate * (juce::uint32) channels * 2u));
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    // dataBytes may be larger than bytesPresent, so the header can claim data the file lacks.
    out.writeInt ((int) dataBytes);
    for (int i = 0; i < bytesPresent; ++i)
        out.writeByte ((char) (i * 37));
    auto file = folder.file (name);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}
} // namespace

TEST (LoadTrackSample, SixtyFourSamplesLoadSixtyThreeDoNot)
{
    TempFolder folder;
    auto m = makeMachine();
    // 63 samples are below the minimum: no kit is published and voice2 keeps its value.
    m->loadTrackSample (2, folder.wav ("short.wav", { tone (63, 0.5f, 0.2f) }, 44100.0));
    EXPECT_EQ (m->trackKitPtrs[2].load(), nullptr);
    EXPECT_FLOAT_EQ (plainValue (*m, "voice2"), 0.0f);

    const auto sound = tone (64, 0.5f, 0.2f);
    m->loadTrackSample (2, folder.wav ("just enough.wav", { sound }, 44100.0));
    const auto* kit = m->trackKitPtrs[2].load();
    ASSERT_NE (kit, nullptr);
    // A 32-bit float file keeps the samples exactly, and the tone is loud from sample 0, so
    // nothing is trimmed; a mono file leaves left and right empty.
    EXPECT_EQ (kit->mono, sound);
    EXPECT_TRUE (kit->left.empty() && kit->right.empty());
    ASSERT_EQ (kit->slices.size(), 1u);
    EXPECT_EQ (kit->slices[0].start, 0);
    EXPECT_EQ (kit->slices[0].length, 64);
    EXPECT_FLOAT_EQ (kit->slices[0].gain, 1.0f);
    float peak = 0;
    for (auto x : sound)
        peak = std::max (peak, std::abs (x));
    EXPECT_FLOAT_EQ (kit->slices[0].peak, peak);
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (kit->assigned[(size_t) t], -1);
    // The stored name is the file name without its extension.
    EXPECT_EQ (m->trackSampleNames[2], "just enough");
    EXPECT_EQ (m->trackSampleRates[2], 44100.0);
    EXPECT_EQ (m->trackKits[2].get(), kit);
    ASSERT_EQ (m->trackSampleLeft[2].size(), 64u);
    // The 16-bit copy kept for saving follows the independent rounding rule.
    EXPECT_EQ (m->trackSampleLeft[2][9], expectedSixteenBit (sound[9]));
}

TEST (LoadTrackSample, LongStereoFileIsCappedTrimmedAndCappedAgain)
{
    TempFolder folder;
    const double rate = 8000.0;
    const size_t total = 80000, lead = 1000; // ten seconds, the first 1000 samples silent
    auto left = tone (total, 0.7f, 0.05f, lead), right = tone (total, 0.4f, 0.11f, lead);
    // Right is zero here, so the mono mix is only 0.0005, far below 2 % of a peak of several
    // tenths.
    left[lead - 500] = 0.001f; // quieter than 2 % of the peak: does not count as the onset

    auto m = makeMachine();
    m->loadTrackSample (0, folder.wav ("long.wav", { left, right }, rate));
    const auto* kit = m->trackKitPtrs[0].load();
    ASSERT_NE (kit, nullptr);

    // The first sample of the mono mix at or above 2 % of the peak of the first six seconds.
    const size_t read = 48000;
    float peak = 0;
    for (size_t i = 0; i < read; ++i)
        peak = std::max (peak, std::abs ((left[i] + right[i]) / 2));
    size_t onset = 0;
    while (std::abs ((left[onset] + right[onset]) / 2) < 0.02f * peak)
        ++onset;
    // The kit keeps a lead-in of 24 samples before the onset, so kit index i matches file index i
    // + dropped.
    const size_t dropped = onset - 24; // 3 ms at 8 kHz
    // An onset of 24 or less would make dropped wrap around as size_t; with this signal the onset
    // falls near sample 1000.
    ASSERT_GT (onset, 24u);

    // Trimming leaves about 47000 of the 48000 samples read, so the second cap of 32000 is what
    // sets the size.
    ASSERT_EQ (kit->mono.size(), 32000u) << "four seconds remain";
    ASSERT_EQ (kit->left.size(), 32000u);
    ASSERT_EQ (kit->right.size(), 32000u);
    // Checks both ends of the 24-sample lead-in, the first sample at the onset and the last sample
    // kept.
    for (size_t i : { (size_t) 0, (size_t) 23, (size_t) 24, (size_t) 31999 })
    {
        EXPECT_FLOAT_EQ (kit->left[i], left[i + dropped]) << i;
        EXPECT_FLOAT_EQ (kit->right[i], right[i + dropped]) << i;
        EXPECT_FLOAT_EQ (kit->mono[i], (left[i + dropped] + right[i + dropped]) / 2) << i;
    }
    EXPECT_EQ (kit->slices[0].length, 32000);
    EXPECT_EQ (m->trackSampleRight[0].size(), 32000u);
    EXPECT_EQ (m->trackSampleLeft[0][100], expectedSixteenBit (left[100 + dropped]));
}

TEST (LoadTrackSample, LoudFromTheStartIsNotTrimmedAndThreeChannelsAverage)
{
    TempFolder folder;
    // Every channel is loud from sample 0, so nothing is trimmed; b uses a negative amplitude to
    // check that the average keeps the sign.
    const auto a = tone (5000, 0.9f, 0.02f), b = tone (5000, -0.3f, 0.07f), c = tone (5000, 0.6f, 0.13f);
    auto m = makeMachine();
    m->loadTrackSample (5, folder.wav ("three.wav", { a, b, c }, 44100.0));
    const auto* kit = m->trackKitPtrs[5].load();
    ASSERT_NE (kit, nullptr);
    ASSERT_EQ (kit->mono.size(), 5000u);
    // Of three channels, left and right are the first two, and the third only feeds the mono mix.
    EXPECT_EQ (kit->left, a);
    EXPECT_EQ (kit->right, b);
    for (size_t i : { (size_t) 0, (size_t) 777, (size_t) 4999 })
        EXPECT_NEAR (kit->mono[i], (a[i] + b[i] + c[i]) / 3, 1e-6f);
}

TEST (LoadTrackSample, SilentFileKeepsItsLastThreeMilliseconds)
{
    TempFolder folder;
    auto m = makeMachine();
    m->loadTrackSample (3, folder.wav ("silence.wav", { std::vector<float> (10000, 0.0f) }, 44100.0));
    const auto* kit = m->trackKitPtrs[3].load();
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit->mono.size(), 132u); // 0.003 * 44100
    EXPECT_EQ (kit->slices[0].length, 132);
    // A silent sound records its peak as 0.000001 rather than 0.
    EXPECT_FLOAT_EQ (kit->slices[0].peak, 0.000001f);
}

TEST (LoadTrackSample, SwitchesTheVoiceAndTheHostHearsOfIt)
{
    TempFolder folder;
    auto m = makeMachine();
    ASSERT_FLOAT_EQ (plainValue (*m, "voice0"), 1.0f); // "909"
    ParameterChanges changes;
    m->addListener (&changes);
    m->loadTrackSample (0, folder.wav ("kick.wav", { tone (2000, 0.8f, 0.1f) }, 48000.0));
    m->removeListener (&changes);
    // Loading switches the voice to 6, which is the top of the range, as the normalised 1.0 the
    // host receives shows.
    EXPECT_FLOAT_EQ (plainValue (*m, "voice0"), 6.0f);
    // Exactly one change reaches the host, so the load moves no other parameter.
    ASSERT_EQ (changes.seen.size(), 1u);
    EXPECT_EQ (changes.seen[0].first, parameterIndex (*m, "voice0"));
    EXPECT_FLOAT_EQ (changes.seen[0].second, 1.0f);
}

TEST (LoadTrackSample, FilesThatAreNotBelievableAudioChangeNothing)
{
    TempFolder folder;
    auto m = makeMachine();
    m->loadTrackSample (4, folder.wav ("good.wav", { tone (1000, 0.5f, 0.1f) }, 44100.0));
    // voice4 is moved away from 6 after the good load, so a rejected load that reset the voice
    // would change the saved bytes.
    setPlain (*m, "voice4", 2.0f);
    const auto before = save (*m);
    const auto* kit = m->trackKitPtrs[4].load();

    folder.file ("text.wav").replaceWithText ("not audio at all, just words in a file with a sound's name");
    const juce::File files[] = {
        folder.file ("missing.wav"),
        folder.file ("text.wav"),
        folder.file (""), // the folder itself
        handMadeWav (folder, "no channels.wav", 0, 44100, 4000, 4000),
        handMadeWav (folder, "rate 0.wav", 1, 0, 4000, 4000),
        handMadeWav (folder, "rate 999.wav", 1, 999, 4000, 4000),
        handMadeWav (folder, "rate 2e9.wav", 1, 2000000000, 4000, 4000),
        handMadeWav (folder, "200 channels.wav", 200, 44100, 400000, 4000),
        handMadeWav (folder, "header only.wav", 1, 44100, 0, 0),
    };
    for (const auto& file : files)
    {
        m->loadTrackSample (4, file);
        EXPECT_EQ (m->trackKitPtrs[4].load(), kit) << file.getFileName();
        // Comparing whole saved states covers the name, the 16-bit copy and the voice at once.
        EXPECT_TRUE (save (*m) == before) << file.getFileName();
    }
}

TEST (LoadTrackSample, LyingLengthReadsNoMoreThanTheCap)
{
    TempFolder folder;
    // Claims 2 GiB of stereo samples but holds 4000 bytes: what is there loads, capped like any file.
    const auto liar = handMadeWav (folder, "liar.wav", 2, 44100, 0x7ffffff0u, 4000);
    const auto sound = greel::readSoundFile (liar, 5.0);
    ASSERT_TRUE (sound.has_value());
    // 5 s × 44100 = 220500 frames at most; 4000 bytes of 16-bit stereo hold only 1000 frames
    // anyway.
    EXPECT_LE (sound->mono.size(), (size_t) (5 * 44100));
    EXPECT_EQ (sound->left.size(), sound->mono.size());

    auto m = makeMachine();
    m->loadTrackSample (4, liar);
    const auto* kit = m->trackKitPtrs[4].load();
    ASSERT_NE (kit, nullptr);
    // Track loading applies its own four-second cap, tighter than the five seconds passed above.
    EXPECT_LE (kit->mono.size(), (size_t) (4 * 44100));
    EXPECT_EQ (kit->left.size(), kit->mono.size());
}

TEST (ReadSoundFile, PreviewCapKeepsTheFirstSecondsUntrimmed)
{
    TempFolder folder;
    auto sound = tone (8000 * 7, 0.5f, 0.05f, 3000);
    const auto result = greel::readSoundFile (folder.wav ("seven.wav", { sound, sound }, 8000.0), 5.0);
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->rate, 8000.0);
    // Seven seconds are read with a five-second cap: 5 × 8000 = 40000 frames.
    ASSERT_EQ (result->mono.size(), 40000u);
    EXPECT_EQ (result->mono[0], 0.0f);
    // The 3000 silent lead samples are kept, so source indices line up one-to-one.
    EXPECT_EQ (result->left[3001], sound[3001]);
    EXPECT_EQ (result->right.size(), 40000u);
}

TEST (ClearTrackSample, VoiceFallsBackUnlessTheLegacyKitServesTheTrack)
{
    TempFolder folder;
    auto m = makeMachine();
    const auto file = folder.wav ("snare.wav", { tone (3000, 0.5f, 0.2f) }, 44100.0);

    // A legacy kit that gives track 3 a slice and track 4 none.
    auto legacy = std::make_shared<greel::Kit>();
    legacy->mono.assign (1000, 0.1f);
    legacy->slices.resize (1);
    legacy->slices[0].length = 1000;
    // Slice 0 is assigned to track 3 only, so track 4 keeps -1 and has no legacy slice.
    legacy->assigned[3] = 0;
    m->publishKit (m->legacyKit, m->legacyKitPtr, legacy, 5000);

    for (int t : { 1, 3, 4 })
        m->loadTrackSample (t, file);
    m->clearTrackSample (1);
    m->clearTrackSample (3);
    m->clearTrackSample (4);

    EXPECT_FLOAT_EQ (plainValue (*m, "voice1"), (float) greel::defaultVoice[1]) << "no legacy slice: default voice";
    // Track 3 keeps the sample voice 6 because the legacy kit still gives it a slice.
    EXPECT_FLOAT_EQ (plainValue (*m, "voice3"), 6.0f) << "the legacy slice plays";
    EXPECT_FLOAT_EQ (plainValue (*m, "voice4"), (float) greel::defaultVoice[4]);
    for (int t : { 1, 3, 4 })
    {
        EXPECT_EQ (m->trackKits[t], nullptr);
        EXPECT_EQ (m->trackKitPtrs[t].load(), nullptr);
        EXPECT_TRUE (m->trackSampleLeft[t].empty() && m->trackSampleRight[t].empty());
        EXPECT_TRUE (m->trackSampleNames[t].isEmpty());
        EXPECT_EQ (m->trackSampleRates[t], 44100.0) << "the rate is left as it was";
    }
    // Three loads then three clears retire three kits, and none ages past its grace period during
    // the test.
    EXPECT_EQ (m->retiredKits.size(), 3u) << "cleared kits are retired, not freed";
    for (int t = 0; t < 8; ++t)
        EXPECT_FALSE (treeOf (save (*m)).hasProperty (GreelAudioProcessor::tid ("sample", t)));
}

TEST (ClearTrackSample, WithoutASoundStillAppliesTheNameAndVoiceRules)
{
    auto m = makeMachine();
    m->trackSampleNames[6] = "stale";
    setPlain (*m, "voice6", 3.0f);
    setPlain (*m, "voice7", 6.0f);
    m->clearTrackSample (6);
    m->clearTrackSample (7);
    EXPECT_TRUE (m->trackSampleNames[6].isEmpty());
    EXPECT_FLOAT_EQ (plainValue (*m, "voice6"), 3.0f) << "a synthesised voice stays";
    EXPECT_FLOAT_EQ (plainValue (*m, "voice7"), 1.0f) << "YOUR SOUND without a sound falls back to CONGA";
    // Nothing was published, so there is nothing to retire.
    EXPECT_TRUE (m->retiredKits.empty());
}

TEST (KitHandOver, ReplacedKitsLiveOutTheirGracePeriod)
{
    auto m = makeMachine();
    // installTrackSample skips file reading: 100 samples of 0.5 each time.
    auto install = [&m] { m->installTrackSample (0, std::vector<float> (100, 0.5f), 44100.0, "k", {}, {}); };
    install();
    std::weak_ptr<const greel::Kit> first = m->trackKits[0];
    install();
    std::weak_ptr<const greel::Kit> second = m->trackKits[0];
    install();
    // Three installs retire only two kits, because the first install replaced nothing.
    ASSERT_EQ (m->retiredKits.size(), 2u);
    EXPECT_FALSE (first.expired());
    EXPECT_FALSE (second.expired());
    EXPECT_EQ (m->trackKitPtrs[0].load(), m->trackKits[0].get());

    // Age the retired kits: the first well past five seconds, the second only one second.
    const auto now = juce::Time::getMillisecondCounter();
    // Back-dating the stamps makes the first kit 5.2 s old, past the five seconds, and the second
    // 1 s old; the purge runs during the next install.
    m->retiredKits[0].first = now - 5200;
    m->retiredKits[1].first = now - 1000;
    install();
    EXPECT_TRUE (first.expired());
    EXPECT_FALSE (second.expired());
    ASSERT_EQ (m->retiredKits.size(), 2u);
    // The purge frees only the expired entry, and the entries left keep their order.
    EXPECT_EQ (m->retiredKits[0].second.get(), second.lock().get()) << "the rest keep their order";

    // A preview publish allows six seconds: a kit retired 5.5 s ago survives it, not a track publish.
    m->retiredKits[0].first = juce::Time::getMillisecondCounter() - 5500;
    auto preview = std::make_shared<greel::Kit>();
    const int requests = m->previewRequests.load();
    m->previewKitHandOver (preview);
    EXPECT_FALSE (second.expired());
    EXPECT_EQ (m->previewKitPtr.load(), preview.get());
    // Each preview handover adds exactly one to previewRequests.
    EXPECT_EQ (m->previewRequests.load(), requests + 1);
    install();
    // A track install purges at five seconds, so the kit retired 5.5 s ago goes now.
    EXPECT_TRUE (second.expired());
}
