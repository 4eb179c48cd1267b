/*
 * Pins down the saved state format and its round trip: the container bytes, the hex pattern and
 * effects texts, the parameter children and the per-track sound attributes. Tests save one
 * machine, then either inspect the block's tree or load the block into a second machine and
 * require that machine to save the very same bytes, so anything lost or altered on either path
 * fails. The StateFormat cases edit single attributes of a saved tree to fix how lenient reading
 * is: which text lengths count, clamping of out-of-range digits, minimum sample counts and the
 * channel rule.
 */
#include "StateTestSupport.h"

#include "processor/TrackSlots.h"

using namespace statetest;

namespace
{
juce::String hexCells (const int (&cells)[128])
{
    // Two lowercase hex digits per cell, 256 characters for 128 cells; 112, for example, becomes
    // 70.
    juce::String text;
    for (int v : cells)
        text << juce::String::formatted ("%02x", v);
    return text;
}

std::vector<float> ramp (size_t n, float start, float step)
{
    std::vector<float> out (n);
    for (size_t i = 0; i < n; ++i)
        out[i] = std::sin (start + step * (float) i) * 0.9f;
    return out;
}

// A value in the parameter's range other than its default, as a plain value.
float offDefault (juce::RangedAudioParameter& p)
{
    // Normalised 0.83 when the default is in the lower half, else 0.17, well away from the
    // default. The round trip through the range puts the value onto the parameter's own grid, so
    // what is set can be stored exactly.
    const float normalised = p.getDefaultValue() < 0.5f ? 0.83f : 0.17f;
    return p.convertFrom0to1 (p.convertTo0to1 (p.convertFrom0to1 (normalised)));
}
} // namespace

TEST (StateRoundTrip, FreshMachineSavesDefaultsAndRestoresThemInANewInstance)
{
    auto first = makeMachine();
    const auto block = save (*first);

    // The default pattern in groups of 16: 112 on steps 0, 4, 8 and 12 of the first group, 100 on
    // steps 4 and 12 of the second, 80 on steps 2, 6, 10 and 14 of the third, and 70 on the last
    // step of the fourth.
    int cells[128] = {};
    for (int s : { 0, 4, 8, 12 })
        cells[s] = 112;
    cells[16 + 4] = cells[16 + 12] = 100;
    for (int s : { 2, 6, 10, 14 })
        cells[32 + s] = 80;
    cells[48 + 15] = 70;

    const auto tree = treeOf (block);
    EXPECT_EQ (tree.getType().toString(), "STATE");
    EXPECT_EQ (tree.getProperty ("pattern").toString(), hexCells (cells));
    // One digit per effect, 128 characters.
    EXPECT_EQ (tree.getProperty ("effects").toString(), juce::String::repeatedString ("0", 128));
    EXPECT_EQ (tree.getNumChildren(), 73);
    for (const char* absent : { "sound", "soundRight", "soundRate", "soundName", "sample0", "sampleRate0" })
        EXPECT_FALSE (tree.hasProperty (absent)) << absent;

    // The container: magic, length of the text, the text, one zero byte.
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // Four bytes of magic come first, then the text length, which leaves 9 bytes out: 4 of magic,
    // 4 of length and the final zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    auto second = makeMachine();
    // The second machine is changed first so the load has something to undo: tempo 150 must return
    // to 100 and cell (5, 5) to 0.
    setPlain (*second, "tempo", 150.0f);
    second->pattern.setCell (5, 5, 33);
    load (*second, block);
    EXPECT_FLOAT_EQ (plainValue (*second, "tempo"), 100.0f);
    EXPECT_EQ (second->pattern.cell (5, 5), 0);
    EXPECT_EQ (save (*second), block);
}

TEST (StateRoundTrip, EditedMachineComesBackParameterCellAndSampleExact)
{
    auto first = makeMachine();
    // Every parameter must be ranged and is moved off its default.
    for (auto* p : first->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        setPlain (*first, ranged->getParameterID(), offDefault (*ranged));
        ASSERT_NE (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
    }
    for (int i = 0; i < 128; ++i)
    {
        // 37 is odd, so (i * 37) % 128 is 0 only at i = 0, whose effect (0 * 7) % 10 is 0 as well;
        // the check below still states that an empty cell carries effect 0.
        first->pattern.cells[i].store ((i * 37) % 128);
        first->pattern.effects[i].store ((i * 7) % 10);
    }
    // Loud from the first sample, so nothing is trimmed.
    const auto left = ramp (3000, 1.3f, 0.05f), right = ramp (3000, 0.2f, 0.031f), mono = ramp (5000, 1.0f, 0.7f);
    std::vector<float> mix (left.size());
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = (left[i] + right[i]) / 2;
    // Track 1 gets the mean as mono plus both channels; track 4 gets mono only, with a name
    // holding a non-ASCII letter and XML markup characters.
    first->installTrackSample (1, mix, 48000.0, "stereo one", left, right);
    first->installTrackSample (4, mono, 22050.0, u8"mono \u00e9 <four>", {}, {});

    const auto block = save (*first);
    auto second = makeMachine();
    load (*second, block);

    for (auto* p : second->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        EXPECT_FLOAT_EQ (plainValue (*second, ranged->getParameterID()), plainValue (*first, ranged->getParameterID()))
            << ranged->getParameterID();
    }
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ (second->pattern.cells[i].load(), (i * 37) % 128) << i;
        EXPECT_EQ (second->pattern.effects[i].load(), (i * 37) % 128 == 0 ? 0 : (i * 7) % 10) << i;
    }

    std::vector<short> left16, right16, mono16;
    for (size_t i = 0; i < left.size(); ++i)
    {
        // Samples come back as 16-bit values, so the expectations go through the same conversion.
        left16.push_back (expectedSixteenBit (left[i]));
        right16.push_back (expectedSixteenBit (right[i]));
    }
    for (auto x : mono)
        mono16.push_back (expectedSixteenBit (x));
    EXPECT_EQ (second->trackSampleLeft[1], left16);
    EXPECT_EQ (second->trackSampleRight[1], right16);
    EXPECT_EQ (second->trackSampleLeft[4], mono16);
    EXPECT_TRUE (second->trackSampleRight[4].empty());
    EXPECT_EQ (second->trackSampleRates[1], 48000.0);
    EXPECT_EQ (second->trackSampleRates[4], 22050.0);
    EXPECT_EQ (second->trackSampleNames[4], juce::String (u8"mono \u00e9 <four>"));

    const auto* stereoKit = second->trackKitPtrs[1].load();
    ASSERT_NE (stereoKit, nullptr);
    ASSERT_EQ (stereoKit->right.size(), left.size());
    // The kit is rebuilt from the stored 16-bit values, not from the original floats: mono at
    // sample 10 is the mean of both channels, each divided by 32767.
    EXPECT_FLOAT_EQ (stereoKit->right[10], (float) right16[10] / 32767.0f);
    EXPECT_FLOAT_EQ (stereoKit->mono[10], ((float) left16[10] / 32767.0f + (float) right16[10] / 32767.0f) / 2);
    EXPECT_EQ (second->trackKitPtrs[4].load()->rate, 22050.0);
    // Tracks without a sample have no kit.
    for (int t : { 0, 2, 3, 5, 6, 7 })
        EXPECT_EQ (second->trackKitPtrs[t].load(), nullptr);

    EXPECT_EQ (save (*second), block);
}

TEST (StateFormat, CellsAreTwoLowercaseHexDigits)
{
    auto machine = makeMachine();
    // Cell (0, 1) is index 1, at characters 2 and 3. Cell (7, 15) is index 7 × 16 + 15 = 127, the
    // last two characters, and 127 is written as 7f.
    machine->pattern.setCell (0, 1, 5);
    machine->pattern.setCell (7, 15, 127);
    const auto cells = treeOf (save (*machine)).getProperty ("pattern").toString();
    ASSERT_EQ (cells.length(), 256);
    EXPECT_EQ (cells.substring (2, 4), "05");
    EXPECT_EQ (cells.substring (254, 256), "7f");
}

TEST (StateFormat, PatternAndEffectTextsAreReadLeniently)
{
    // Each case edits the pattern and effects texts of the source's block and gives the cells and
    // effects expected at indices 0 and 1 after loading into a target that holds 50/1 and 60/2
    // there.
    struct Case
    {
        const char* what;
        std::function<void (juce::String&, juce::String&)> edit;
        int cell0, effect0, cell1, effect1;
    };
    // The machine under test has cell 0 = 112 with effect 3 and cell 1 = 0x22 with effect 4.
    const Case cases[] = {
        { "untouched", [] (juce::String&, juce::String&) {}, 112, 3, 34, 4 },
        { "zz cell clears its effect", [] (juce::String& c, juce::String& e) { c = "zz" + c.substring (2); e = e.substring (1); }, 0, 0, 34, 2 },
        { "the effects text is read after the cells", [] (juce::String& c, juce::String&) { c = "zz" + c.substring (2); }, 0, 3, 34, 4 },
        { "ff is clamped to 127", [] (juce::String& c, juce::String&) { c = "ff" + c.substring (2); }, 127, 3, 34, 4 },
        { "z5 counts only the 5", [] (juce::String& c, juce::String&) { c = "z5" + c.substring (2); }, 5, 3, 34, 4 },
        { "effect f is clamped to 9", [] (juce::String&, juce::String& e) { e = "f" + e.substring (1); }, 112, 9, 34, 4 },
        { "255-character pattern is ignored", [] (juce::String& c, juce::String&) { c = "00" + c.substring (0, 253); }, 50, 3, 60, 4 },
        { "127-character effects are ignored", [] (juce::String&, juce::String& e) { e = "9" + e.substring (0, 126); }, 112, 1, 34, 2 },
        { "longer texts use their start", [] (juce::String& c, juce::String& e) { c += "0101"; e += "77"; }, 112, 3, 34, 4 },
    };
    // Texts one character short (255 or 127) are ignored and the target keeps its own values;
    // longer texts are read from their start. In the zz case the short effects text is ignored, so
    // cell 1 keeps the target's effect 2, but cell 0, read as 0, loses its effect.
    for (const auto& c : cases)
    {
        auto source = makeMachine();
        source->pattern.setCell (0, 0, 112);
        source->pattern.setEffect (0, 0, 3);
        source->pattern.setCell (0, 1, 0x22);
        source->pattern.setEffect (0, 1, 4);
        auto tree = treeOf (save (*source));
        // 0x22 from the source shows up as 34 in the expectations.
        auto cells = tree.getProperty ("pattern").toString(), codes = tree.getProperty ("effects").toString();
        c.edit (cells, codes);
        tree.setProperty ("pattern", cells, nullptr);
        tree.setProperty ("effects", codes, nullptr);

        auto target = makeMachine();
        target->pattern.setCell (0, 0, 50);
        target->pattern.setEffect (0, 0, 1);
        target->pattern.setCell (0, 1, 60);
        target->pattern.setEffect (0, 1, 2);
        load (*target, blockFromTree (tree));
        EXPECT_EQ (target->pattern.cell (0, 0), c.cell0) << c.what;
        EXPECT_EQ (target->pattern.effect (0, 0), c.effect0) << c.what;
        EXPECT_EQ (target->pattern.cell (0, 1), c.cell1) << c.what;
        EXPECT_EQ (target->pattern.effect (0, 1), c.effect1) << c.what;
    }
}

TEST (StateFormat, TrackSoundAttributesFollowTheirMinimumAndChannelRules)
{
    // Values are the base plus i * 97 % 20000, so they vary and stay inside 16-bit range for the
    // bases 1000, -5000 and 3000 used below.
    auto sixteen = [] (size_t n, short base) {
        std::vector<short> out (n);
        for (size_t i = 0; i < n; ++i)
            out[i] = (short) (base + (short) (i * 97 % 20000));
        return out;
    };
    // Track 3 already has a sound; these blocks change only the sound attributes of tracks 2 and 3.
    auto machineWithSound = [] {
        auto m = makeMachine();
        m->installTrackSample (3, std::vector<float> (500, 0.5f), 44100.0, "old", {}, {});
        return m;
    };

    {
        auto m = machineWithSound();
        auto tree = treeOf (save (*m));
        // 64 samples, 128 bytes, are the fewest a track sound may have. Track 3 gets 63, one
        // short, and then its new rate is not applied either.
        tree.setProperty ("sample2", base64Of (sixteen (64, 1000)), nullptr);
        tree.setProperty ("sample3", base64Of (sixteen (63, 1000)), nullptr);
        tree.setProperty ("sampleRate3", 8000.0, nullptr);
        load (*m, blockFromTree (tree));
        EXPECT_EQ (m->trackSampleLeft[2], sixteen (64, 1000)) << "64 samples (128 bytes) are restored";
        EXPECT_EQ (m->trackSampleRates[2], 44100.0) << "an absent rate reads as 44100";
        EXPECT_EQ (m->trackSampleNames[3], "old") << "63 samples are not restored";
        EXPECT_EQ (m->trackSampleRates[3], 44100.0);
    }
    {
        auto m = machineWithSound();
        const auto* before = m->trackKitPtrs[3].load();
        auto tree = treeOf (save (*m));
        // Without sample3 the block no longer mentions track 3's sound.
        tree.removeProperty ("sample3", nullptr);
        tree.setProperty ("sampleRate2", 22050.0, nullptr);
        tree.setProperty ("sampleName2", "ghost", nullptr);
        load (*m, blockFromTree (tree));
        EXPECT_EQ (m->trackKitPtrs[2].load(), nullptr) << "sampleRate2 without sample2";
        EXPECT_TRUE (m->trackSampleNames[2].isEmpty());
        EXPECT_EQ (m->trackKitPtrs[3].load(), before) << "sounds the block does not mention stay";
        EXPECT_FALSE (treeOf (save (*m)).hasProperty ("sampleRate2"));
    }
    {
        auto m = machineWithSound();
        auto tree = treeOf (save (*m));
        // Track 5's right channel is one sample shorter than its left; track 6's channels match.
        tree.setProperty ("sample5", base64Of (sixteen (300, -5000)), nullptr);
        tree.setProperty ("sampleRight5", base64Of (sixteen (299, 3000)), nullptr);
        tree.setProperty ("sample6", base64Of (sixteen (300, -5000)), nullptr);
        tree.setProperty ("sampleRight6", base64Of (sixteen (300, 3000)), nullptr);
        load (*m, blockFromTree (tree));
        const auto* cut = m->trackKitPtrs[5].load();
        ASSERT_NE (cut, nullptr);
        EXPECT_TRUE (cut->left.empty() && cut->right.empty()) << "right channel cut shorter: mono from the left";
        // Track 5's mono is the left channel alone, not a mean with the dropped right.
        EXPECT_FLOAT_EQ (cut->mono[7], (float) sixteen (300, -5000)[7] / 32767.0f);
        EXPECT_TRUE (m->trackSampleRight[5].empty());
        const auto* stereo = m->trackKitPtrs[6].load();
        ASSERT_NE (stereo, nullptr);
        EXPECT_EQ (stereo->right.size(), 300u);
        EXPECT_EQ (m->trackSampleRight[6], sixteen (300, 3000));
    }
}

TEST (StateFormat, OlderBlockWithSomeParametersStillLoads)
{
    auto m = makeMachine();
    // Swing starts at 0.4, so its return to 0 shows that a parameter missing from the block takes
    // the framework's default.
    setPlain (*m, "swing", 0.4f);
    // "10" repeated is 0x10, that is 16, in every cell; the block has no effects text and holds an
    // unknown PARAM id.
    const juce::String older = "<?xml version=\"1.0\"?>\n<STATE pattern=\""
                               + juce::String::repeatedString ("10", 128) + "\">\n"
                               + "  <PARAM id=\"tempo\" value=\"128.5\"/>\n  <PARAM id=\"voice2\" value=\"6\"/>\n"
                               + "  <PARAM id=\"unknown\" value=\"3\"/>\n</STATE>\n";
    load (*m, blockFromText (older));
    EXPECT_FLOAT_EQ (plainValue (*m, "tempo"), 128.5f);
    EXPECT_FLOAT_EQ (plainValue (*m, "voice2"), 6.0f);
    EXPECT_FLOAT_EQ (plainValue (*m, "swing"), 0.0f) << "a parameter missing from the block: the framework's default";
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (m->pattern.cells[i].load(), 16);
    EXPECT_EQ (m->pattern.effect (0, 0), 0);

    auto fresh = makeMachine();
    // What the older block produced must save and load back to the same bytes.
    load (*fresh, save (*m));
    EXPECT_EQ (save (*fresh), save (*m));
}
