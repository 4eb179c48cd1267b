/*
 * Checks the older single-sound attributes sound, soundRight, soundRate and soundName, which load
 * into the legacy kit rather than a track's own sample. Each test uses withLegacy to write a
 * synthetic drum recording into a machine's own saved block, loads it, and inspects the legacy
 * fields, the kit pointers and what is saved again. Together the tests fix the minimum length, the
 * rate range, the stereo rule, retirement of a replaced kit, and how clearing a track interacts
 * with the slices the legacy kit assigns.
 */
#include "StateTestSupport.h"

using namespace statetest;

namespace
{
// Four drum-like hits in a second: a low thump, a noise burst, a short tick, a ringing tone.
std::vector<short> hits (size_t length, double rate)
{
    std::vector<short> out (length, 0);
    // A linear congruential generator with a fixed start, so the noise, and every expectation
    // built by calling hits again, repeat exactly.
    uint32_t noise = 12345;
    auto next = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        // The top 24 of 32 bits divided by 2^23 give 0 to just under 2, shifted to -1 to just
        // under 1.
        return (double) (noise >> 8) / 8388608.0 - 1.0;
    };
    // Each quarter second of t holds one decaying hit. With fewer samples than the rate, the later
    // hits are cut off, so 4095 samples at 44100 Hz hold only the first.
    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / rate;
        double v = 0.0;
        if (t < 0.25)
            v += 0.9 * std::exp (-t / 0.05) * std::sin (6.2832 * 60.0 * t);
        if (t >= 0.25 && t < 0.5)
            v += 0.7 * std::exp (-(t - 0.25) / 0.04) * next();
        if (t >= 0.5 && t < 0.75)
            v += 0.6 * std::exp (-(t - 0.5) / 0.01) * next();
        if (t >= 0.75)
            v += 0.5 * std::exp (-(t - 0.75) / 0.08) * std::sin (6.2832 * 800.0 * t);
        // The largest envelope is 0.9, so the thump peaks near 28,800, inside 16-bit range.
        out[i] = (short) (v * 32000.0);
    }
    return out;
}

juce::MemoryBlock withLegacy (GreelAudioProcessor& m, const std::vector<short>& left, const std::vector<short>& right,
                              const juce::var& rate)
{
    auto tree = treeOf (save (m));
    // soundRight is written only for a non-empty right channel, so mono blocks carry no such
    // attribute.
    tree.setProperty ("sound", base64Of (left), nullptr);
    if (! right.empty())
        tree.setProperty ("soundRight", base64Of (right), nullptr);
    tree.setProperty ("soundRate", rate, nullptr);
    tree.setProperty ("soundName", "old loop", nullptr);
    return blockFromTree (tree);
}
} // namespace

TEST (LegacySound, FourThousandNinetySixSamplesAreTheMinimum)
{
    auto m = makeMachine();
    // 4095 samples, one fewer than the minimum, give no legacy sound at all.
    load (*m, withLegacy (*m, hits (4095, 44100.0), {}, 44100.0));
    EXPECT_TRUE (m->noLegacySound);
    EXPECT_EQ (m->legacyKit, nullptr);
    EXPECT_EQ (m->legacyKitPtr.load(), nullptr);

    // The synthesis rate and soundRate differ here, so the kit's 22050 can only have come from the
    // attribute.
    load (*m, withLegacy (*m, hits (4096, 44100.0), {}, 22050.0));
    EXPECT_FALSE (m->noLegacySound);
    ASSERT_NE (m->legacyKit, nullptr);
    EXPECT_EQ (m->legacyKitPtr.load(), m->legacyKit.get());
    EXPECT_EQ (m->legacyKit->rate, 22050.0);
    EXPECT_EQ (m->legacySoundLeft, hits (4096, 44100.0));
    EXPECT_TRUE (m->legacySoundRight.empty());
    EXPECT_EQ (m->legacySoundName, "old loop");

    const auto tree = treeOf (save (*m));
    EXPECT_EQ (tree.getProperty ("sound").toString(), base64Of (hits (4096, 44100.0)));
    EXPECT_EQ ((double) tree.getProperty ("soundRate"), 22050.0);
    EXPECT_EQ (tree.getProperty ("soundName").toString(), "old loop");
    EXPECT_FALSE (tree.hasProperty ("soundRight"));

    // A later block without a sound leaves the legacy sound in place.
    const auto* kit = m->legacyKitPtr.load();
    // A default machine's block has no sound attribute.
    load (*m, save (*makeMachine()));
    EXPECT_EQ (m->legacyKitPtr.load(), kit);
    EXPECT_TRUE (treeOf (save (*m)).hasProperty ("sound"));
}

TEST (LegacySound, StereoComesBackStereoAndAShortRightChannelIsDropped)
{
    const auto left = hits (44100, 44100.0);
    auto right = left;
    for (auto& v : right)
        v = (short) (v / 2);

    auto stereo = makeMachine();
    load (*stereo, withLegacy (*stereo, left, right, 44100.0));
    ASSERT_NE (stereo->legacyKit, nullptr);
    EXPECT_EQ (stereo->legacyKit->right.size(), stereo->legacyKit->mono.size());
    EXPECT_EQ (stereo->legacySoundRight, right);
    EXPECT_EQ (treeOf (save (*stereo)).getProperty ("soundRight").toString(), base64Of (right));

    // One sample short: the right channel no longer matches the left, so it is dropped, the sound
    // loads as mono from the left, and it is not saved.
    right.resize (right.size() - 1);
    auto cut = makeMachine();
    load (*cut, withLegacy (*cut, left, right, 44100.0));
    ASSERT_NE (cut->legacyKit, nullptr);
    EXPECT_TRUE (cut->legacyKit->left.empty() && cut->legacyKit->right.empty()) << "analysed as mono";
    EXPECT_EQ (cut->legacySoundLeft, left);
    EXPECT_TRUE (cut->legacySoundRight.empty());
    const auto tree = treeOf (save (*cut));
    EXPECT_FALSE (tree.hasProperty ("soundRight"));
    EXPECT_EQ (tree.getProperty ("sound").toString(), base64Of (left));
}

TEST (LegacySound, RateOutsideTheSaneRangeMeansNoLegacySound)
{
    // Zero, negative, far too large, not a number, and 500, which is below the 1000 Hz floor.
    for (const juce::var rate : { juce::var (0.0), juce::var (-44100.0), juce::var (1.0e12), juce::var ("nan"), juce::var (500.0) })
    {
        auto m = makeMachine();
        load (*m, withLegacy (*m, hits (8000, 44100.0), {}, rate));
        EXPECT_TRUE (m->noLegacySound) << rate.toString();
        EXPECT_EQ (m->legacyKitPtr.load(), nullptr) << rate.toString();
    }
}

TEST (LegacySound, ReplacingItRetiresTheOldKit)
{
    auto m = makeMachine();
    load (*m, withLegacy (*m, hits (8000, 44100.0), {}, 44100.0));
    // A weak pointer shows whether anything still owns the first kit after it is replaced.
    std::weak_ptr<const greel::Kit> old = m->legacyKit;
    load (*m, withLegacy (*m, hits (9000, 44100.0), {}, 44100.0));
    // The replaced kit is not freed: the retired list keeps it alive in the second field of its
    // entry.
    EXPECT_FALSE (old.expired());
    ASSERT_EQ (m->retiredKits.size(), 1u);
    EXPECT_EQ (m->retiredKits[0].second.get(), old.lock().get());
    EXPECT_EQ (m->legacySoundLeft.size(), 9000u);
}

TEST (LegacySound, OlderBlockWithOnlySomeParametersAndASound)
{
    const auto sound = hits (44100, 44100.0);
    // A hand-written block with three PARAM children, a sound and no pattern attribute.
    const juce::String older = "<?xml version=\"1.0\"?>\n<STATE sound=\"" + base64Of (sound)
                               + "\" soundRate=\"44100\" soundName=\"break\">\n"
                               + "  <PARAM id=\"voice0\" value=\"6\"/>\n  <PARAM id=\"voice1\" value=\"6\"/>\n"
                               + "  <PARAM id=\"grow\" value=\"0.5\"/>\n</STATE>\n";
    auto m = makeMachine();
    load (*m, blockFromText (older));
    EXPECT_FLOAT_EQ (plainValue (*m, "grow"), 0.5f);
    EXPECT_FLOAT_EQ (plainValue (*m, "voice1"), 6.0f);
    ASSERT_NE (m->legacyKitPtr.load(), nullptr);
    EXPECT_FALSE (m->legacyKit->slices.empty());
    // 112 is cell 0 of a fresh machine's default pattern.
    EXPECT_EQ (m->pattern.cell (0, 0), 112) << "no pattern in the block: the pattern stays";

    auto again = makeMachine();
    load (*again, save (*m));
    EXPECT_EQ (again->legacySoundLeft, sound);
    EXPECT_EQ (save (*again), save (*m));
}

TEST (LegacySound, ClearingATrackKeepsYourSoundWhereTheLegacyKitServesIt)
{
    auto m = makeMachine();
    load (*m, withLegacy (*m, hits (44100, 44100.0), {}, 44100.0));
    ASSERT_NE (m->legacyKit, nullptr);

    int served = -1, unserved = -1;
    // Keeps the last track the legacy kit gives a slice (assigned >= 0) and the last it does not;
    // either may stay -1.
    for (int t = 0; t < 8; ++t)
        (m->legacyKit->assigned[(size_t) t] >= 0 ? served : unserved) = t;
    ASSERT_GE (served, 0) << "the analysis gave no track a slice";

    for (int t : { served, unserved })
    {
        if (t < 0)
            continue;
        // The track gets its own sample and voice 6, and is then cleared.
        m->installTrackSample (t, std::vector<float> (500, 0.5f), 44100.0, "own", {}, {});
        setPlain (*m, GreelAudioProcessor::tid ("voice", t), 6.0f);
        m->clearTrackSample (t);
        EXPECT_EQ (m->trackKitPtrs[t].load(), nullptr);
    }
    // The served track keeps voice 6 after clearing. An unserved track goes to 1 on tracks 0 and 7
    // and to 0 on the others.
    EXPECT_FLOAT_EQ (plainValue (*m, GreelAudioProcessor::tid ("voice", served)), 6.0f);
    if (unserved >= 0)
        EXPECT_FLOAT_EQ (plainValue (*m, GreelAudioProcessor::tid ("voice", unserved)),
                         (float) (unserved == 0 || unserved == 7 ? 1 : 0));
}
