/*
 * Saves and restores the plug-in's state as the parameter tree's XML plus extra properties. These
 * hold the pattern as hex text, each track's sample and an older single sound, all encoded by
 * SoundCodec. Restoring checks the block, takes the extra properties out of the tree and hands the
 * tree to the parameters. It then installs the samples, writes the pattern and restores the older
 * sound last. A part that fails its checks leaves that part of the machine as it was.
 */
#include "processor/PluginProcessor.h"
#include "processor/SoundCodec.h"
#include "processor/SoundRate.h"
#include "processor/StateBlockCheck.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int numCells = greel::numTracks * greel::numSteps;
constexpr size_t minTrackSoundBytes = 128;
constexpr double absentRate = 44100.0;

juce::String key (const char* prefix, int track) { return GreelAudioProcessor::tid (prefix, track); }

// Each saved parameter value becomes the number the parameter tree will read from it, so the
// tree never keeps text that reads differently later (damaged digits, stray bytes). A value that
// is not a finite number would reach the audio thread as NaN; that parameter keeps its value.
void settleParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts)
{
    for (auto child : tree)
    {
        if (! child.hasProperty ("value"))
            continue;
        // Text such as "0.5" is read as 0.5 and is stored back below as that number.
        const auto value = (float) child.getProperty ("value");
        if (std::isfinite (value))
            child.setProperty ("value", value, nullptr);
        else if (auto* parameter = apvts.getParameter (child.getProperty ("id").toString()))
            child.setProperty ("value", parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        else
            child.removeProperty ("value", nullptr);
    }
}

struct SavedTrackSound
{
    std::vector<float> left, right;
    double rate = absentRate;
    juce::String name;
};
} // namespace

void GreelAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto state = apvts.copyState();
    // A restored block leaves these two in the parameter tree; written afresh below (or not at
    // all without a legacy sound), they always come in the same place, so equal machines save
    // equal bytes.
    state.removeProperty ("soundRate", nullptr);
    state.removeProperty ("soundName", nullptr);

    juce::String cells, codes;
    cells.preallocateBytes (2 * numCells);
    codes.preallocateBytes (numCells);
    // Each cell becomes exactly two hex digits and each code one, so cell i sits at 2*i and code i
    // at i. A velocity of 100 writes 64.
    for (int i = 0; i < numCells; ++i)
    {
        // Clamped so the text keeps its fixed width whatever a writer stored.
        cells << juce::String::toHexString (juce::jlimit (0, 127, (int) pattern.cells[i].load())).paddedLeft ('0', 2);
        codes << juce::String::toHexString (juce::jlimit (0, 9, (int) pattern.effects[i].load()));
    }
    state.setProperty ("pattern", cells, nullptr);
    state.setProperty ("effects", codes, nullptr);

    // Written only when an older sound is loaded and noLegacySound is false; soundRight only when
    // there is a right channel.
    if (! legacySoundLeft.empty() && ! noLegacySound)
    {
        state.setProperty ("soundRate", legacySoundRate, nullptr);
        state.setProperty ("soundName", legacySoundName, nullptr);
        state.setProperty ("sound", greel::encodeSound (legacySoundLeft), nullptr);
        if (! legacySoundRight.empty())
            state.setProperty ("soundRight", greel::encodeSound (legacySoundRight), nullptr);
    }

    for (int t = 0; t < greel::numTracks; ++t)
    {
        // A track without a sample writes no keys, so restoring finds none and leaves that track's
        // sample as it is.
        if (trackSampleLeft[t].empty())
            continue;
        state.setProperty (key ("sample", t), greel::encodeSound (trackSampleLeft[t]), nullptr);
        if (! trackSampleRight[t].empty())
            state.setProperty (key ("sampleRight", t), greel::encodeSound (trackSampleRight[t]), nullptr);
        state.setProperty (key ("sampleRate", t), trackSampleRates[t], nullptr);
        state.setProperty (key ("sampleName", t), trackSampleNames[t], nullptr);
    }

    // copyXmlToBinary wraps the XML in JUCE's binary header, which getXmlFromBinary reads back.
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void GreelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The check runs before any parsing, so a rejected block changes nothing, not even the
    // history.
    if (! greel::isPlausibleStateBlock (data, sizeInBytes))
        return;
    auto xml = getXmlFromBinary (data, sizeInBytes);
    // The root tag must be STATE, the tree type given to the tree's constructor; any other XML is
    // ignored.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("STATE"))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    xml.reset();
    // Another project or preset: its pattern must not be undone into the one before.
    history.clear();

    // The pattern and sound properties are read out here and removed just below, so the parameter
    // tree never keeps them. soundRate and soundName stay in the tree, and saving removes them
    // before writing them again.
    const auto sound = tree.getProperty ("sound").toString();
    const auto soundRight = tree.getProperty ("soundRight").toString();
    const auto soundName = tree.getProperty ("soundName").toString();
    const auto cells = tree.getProperty ("pattern").toString();
    const auto codes = tree.getProperty ("effects").toString();
    const auto soundRate = (double) tree.getProperty ("soundRate", absentRate);
    for (const char* name : { "sound", "soundRight", "pattern", "effects" })
        tree.removeProperty (name, nullptr);

    SavedTrackSound saved[greel::numTracks];
    for (int t = 0; t < greel::numTracks; ++t)
    {
        // Each track's keys are removed whether or not its rate passes, so no sample text stays in
        // the parameter tree.
        const auto rate = (double) tree.getProperty (key ("sampleRate", t), absentRate);
        // A damaged rate leaves the track as it is, like a missing sound.
        if (greel::isSaneSoundRate (rate))
        {
            saved[t].left = greel::decodeSound (tree.getProperty (key ("sample", t)).toString(), minTrackSoundBytes);
            saved[t].right = greel::decodeSound (tree.getProperty (key ("sampleRight", t)).toString(), minTrackSoundBytes);
            saved[t].rate = rate;
            saved[t].name = tree.getProperty (key ("sampleName", t)).toString();
        }
        for (const char* prefix : { "sample", "sampleRight", "sampleName", "sampleRate" })
            tree.removeProperty (key (prefix, t), nullptr);
    }

    // The values are settled first so that replaceState takes only finite numbers.
    settleParameterValues (tree, apvts);
    apvts.replaceState (tree);

    for (int t = 0; t < greel::numTracks; ++t)
    {
        auto& s = saved[t];
        // An empty left channel leaves the track's current sample in place. That happens when
        // nothing was saved, decoding failed or the rate was rejected.
        if (s.left.empty())
            continue;
        // Equal lengths mean stereo: the mono is the average, as (0.4 + 0.2) / 2 = 0.3, and both
        // channels are kept. Otherwise the left alone becomes a mono sample.
        if (s.right.size() == s.left.size())
        {
            std::vector<float> mono (s.left.size());
            for (size_t i = 0; i < mono.size(); ++i)
                mono[i] = (s.left[i] + s.right[i]) / 2.0f;
            installTrackSample (t, std::move (mono), s.rate, s.name, std::move (s.left), std::move (s.right));
        }
        else
        {
            installTrackSample (t, std::move (s.left), s.rate, s.name, {}, {});
        }
    }

    // Pattern text shorter than 2 * numCells characters changes nothing; with longer text only its
    // start is used.
    if (cells.length() >= 2 * numCells)
    {
        for (int i = 0; i < numCells; ++i)
        {
            // Two hex digits per cell: 7F gives 127, and FF gives 255, which is clamped to 127. An
            // empty cell clears its code, which matters only when no full codes text follows.
            const auto v = cells.substring (2 * i, 2 * i + 2).getHexValue32();
            pattern.cells[i].store (juce::jlimit (0, 127, v));
            if (v <= 0)
                pattern.effects[i].store (0);
        }
    }
    // Codes are written after the cells, so a full codes text decides every code, each clamped to
    // 0 to 9.
    if (codes.length() >= numCells)
        for (int i = 0; i < numCells; ++i)
            pattern.effects[i].store (juce::jlimit (0, 9, codes.substring (i, i + 1).getHexValue32()));

    // The older sound is restored last, after the parameters and the track samples.
    restoreLegacySound (sound, soundRight, soundName, soundRate);
}

void GreelAudioProcessor::restoreLegacySound (const juce::String& sound, const juce::String& soundRight,
                                              const juce::String& soundName, double soundRate)
{
    constexpr size_t minLegacySoundBytes = 8192;
    constexpr unsigned legacyGraceMs = 5000;

    // A rejected rate, or a left channel that decodes to nothing, returns early and keeps whatever
    // older sound is already loaded.
    if (! greel::isSaneSoundRate (soundRate))
        return;
    auto left = greel::decodeSound (sound, minLegacySoundBytes);
    if (left.empty())
        return;
    auto right = greel::decodeSound (soundRight, minLegacySoundBytes);

    std::vector<float> mono;
    // Equal lengths make the sound stereo, with an averaged mono. Otherwise left becomes the mono
    // and both channels are emptied, so the kit gets mono only and the saved left is made from the
    // mono.
    if (right.size() == left.size())
    {
        mono.resize (left.size());
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = (left[i] + right[i]) / 2.0f;
    }
    else
    {
        mono = std::move (left);
        left.clear();
        right.clear();
    }

    // The 16-bit copies are made before the float vectors are moved into the kit.
    auto savedLeft = greel::toSixteenBit (left.empty() ? mono : left);
    auto savedRight = greel::toSixteenBit (right);
    auto kit = std::make_shared<greel::Kit>();
    kit->analyse (std::move (mono), soundRate, std::move (left), std::move (right));

    // The machine's fields change only once the kit is built; the kit is then published with a
    // 5000 ms grace.
    noLegacySound = false;
    legacySoundLeft = std::move (savedLeft);
    legacySoundRight = std::move (savedRight);
    legacySoundRate = soundRate;
    legacySoundName = soundName;
    publishKit (legacyKit, legacyKitPtr, std::move (kit), legacyGraceMs);
}
