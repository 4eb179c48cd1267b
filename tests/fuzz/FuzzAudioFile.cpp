// Arbitrary bytes as an audio file dropped on a track or auditioned in the browser: the reader must
// neither crash nor hand over a sound that is not what it promises.
#include "FuzzCheck.h"
#include "processor/AudioFileReading.h"

#include <cstddef>
#include <cstdint>

namespace
{
GreelAudioProcessor& machine()
{
    // Never destroyed: JUCE's shutdown at exit would race the fuzzer's own exit handling.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI;
    static auto& instance = *new GreelAudioProcessor;
    static bool prepared = [] {
        instance.prepareToPlay (44100.0, 256);
        for (int t = 0; t < 8; ++t)
        {
            auto* voice = instance.apvts.getParameter (GreelAudioProcessor::tid ("voice", t));
            voice->setValueNotifyingHost (voice->convertTo0to1 (6.0f));
        }
        return true;
    }();
    juce::ignoreUnused (juce, prepared);
    return instance;
}

// The readers pick a format by the file's extension, so every input is tried under each name the
// registered formats answer to. One set of files per process: parallel jobs do not share them.
struct ScratchFiles
{
    juce::File folder = juce::File::createTempFile ("greel-fuzz");
    juce::Array<juce::File> files;

    ScratchFiles()
    {
        folder.createDirectory();
        for (const char* name : { "in.wav", "in.aiff", "in.flac", "in.ogg", "in.mp3" })
            files.add (folder.getChildFile (name));
    }
    ~ScratchFiles() { folder.deleteRecursively(); }
};

const juce::Array<juce::File>& scratchFiles()
{
    static const ScratchFiles scratch;
    return scratch.files;
}

void check (GreelAudioProcessor& m, const juce::File& file, size_t size)
{
    const auto sound = greel::readSoundFile (file, 6.0);
    if (! sound)
        return;
    fuzz::require (sound->mono.size() >= 64, "at least 64 samples");
    fuzz::require (sound->rate > 0.0 && std::isfinite (sound->rate), "believable rate");
    fuzz::require (sound->mono.size() <= (size_t) (sound->rate * 6.0) + 1, "six seconds at most");
    fuzz::require (sound->left.size() == sound->right.size(), "left and right agree");
    fuzz::require (sound->left.empty() || sound->left.size() == sound->mono.size(), "stereo as long as mono");
    for (auto x : sound->mono)
        fuzz::require (std::isfinite (x), "finite samples");

    const int track = (int) (size % 8);
    m.installTrackSample (track, sound->mono, sound->rate, "fuzz", sound->left, sound->right);
    fuzz::requireSoundKit (m.trackKitPtrs[track].load());
    fuzz::playEveryTrack (m);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& m = machine();
    for (const auto& file : scratchFiles())
    {
        file.replaceWithData (data, size);
        check (m, file, size);
    }
    return 0;
}
