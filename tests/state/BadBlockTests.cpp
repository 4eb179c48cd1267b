/*
 * Feeds the processor damaged, hostile or out-of-rule state blocks and checks that it either
 * refuses a block without any change or restores only what passes its rules. Each test builds a
 * machine with the shared state helpers, records it, loads a crafted block and compares. Snapshot
 * holds the saved block, the eight track kit pointers, the legacy kit pointer and the retired-kit
 * count, so a refused load must leave all of them untouched. The mutation test sorts outcomes by
 * whether the framework's XML reader sees a STATE document, and requires readable blocks to leave
 * playable kits and survive a second round trip.
 */
#include "processor/StateBlockCheck.h"
#include "StateTestSupport.h"

#include <chrono>
#include <functional>
#include <random>

using namespace statetest;

namespace
{
// A machine with something of everything a block carries, and that block.
std::unique_ptr<GreelAudioProcessor> busyMachine()
{
    auto m = makeMachine();
    setPlain (*m, "tempo", 133.3f);
    setPlain (*m, "voice1", 6.0f);
    m->pattern.setCell (2, 3, 99);
    m->pattern.setEffect (2, 3, 7);
    // Two different 200-sample waves, so the channels differ: track 1 gets the left wave as mono
    // plus both waves as stereo at 32000 Hz, and track 6 gets the right wave as mono at 44100 Hz.
    std::vector<float> left (200), right (200);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = std::sin ((float) i * 0.3f) * 0.8f;
        right[i] = std::cos ((float) i * 0.2f) * 0.6f;
    }
    m->installTrackSample (1, left, 32000.0, "one", left, right);
    m->installTrackSample (6, right, 44100.0, "six", {}, {});
    return m;
}

// Captures everything a load could change. Kits are compared by pointer, not by content, so a load
// that swaps in an equal but newly built kit still counts as a change.
struct Snapshot
{
    juce::MemoryBlock saved;
    const greel::Kit* kits[8];
    const greel::Kit* legacy;
    size_t retired;

    explicit Snapshot (GreelAudioProcessor& m) : saved (save (m)), legacy (m.legacyKitPtr.load()), retired (m.retiredKits.size())
    {
        for (int t = 0; t < 8; ++t)
            kits[t] = m.trackKitPtrs[t].load();
    }

    // Takes a fresh Snapshot of m and reports each difference tagged with what, and with the track
    // for kit pointers, so a failing case names itself.
    void expectSame (GreelAudioProcessor& m, const std::string& what) const
    {
        Snapshot now (m);
        EXPECT_TRUE (now.saved == saved) << what;
        for (int t = 0; t < 8; ++t)
            EXPECT_EQ (now.kits[t], kits[t]) << what << ", track " << t;
        EXPECT_EQ (now.legacy, legacy) << what;
        EXPECT_EQ (now.retired, retired) << what;
    }
};

// Edits one attribute of the top element through the tree and rebuilds a whole container, so the
// magic, length field and trailing zero stay valid and only the attribute is damaged.
juce::MemoryBlock withAttribute (const juce::MemoryBlock& block, const char* name, const juce::var& value)
{
    auto tree = treeOf (block);
    tree.setProperty (name, value, nullptr);
    return blockFromTree (tree);
}

// Overwrites bytes 4 to 7, the text length, lowest byte first: a length of 0x102 writes 02 01 00
// 00. The block is taken by value so the caller's copy stays intact, and it must be at least 8
// bytes long.
juce::MemoryBlock withLengthField (juce::MemoryBlock block, juce::uint32 length)
{
    auto* field = static_cast<unsigned char*> (block.getData()) + 4;
    for (int i = 0; i < 4; ++i)
        field[i] = (unsigned char) (length >> (8 * i));
    return block;
}

// What the machine is, as one comparable text: parameters, cells, codes and sounds.
std::string fingerprint (GreelAudioProcessor& m)
{
    // Values are written with nine decimals so that small differences between two machines still
    // show.
    juce::String text;
    for (auto* p : m.getParameters())
        text << juce::String (p->getValue(), 9) << " ";
    for (int i = 0; i < 128; ++i)
        text << m.pattern.cells[i].load() << ":" << m.pattern.effects[i].load() << " ";
    // A track's rate is written only when it has a left channel, so a leftover rate on an empty
    // track cannot make two equal machines differ.
    for (int t = 0; t < 8; ++t)
        text << "\n" << base64Of (m.trackSampleLeft[t]) << "|" << base64Of (m.trackSampleRight[t]) << "|"
             << (m.trackSampleLeft[t].empty() ? 0.0 : m.trackSampleRates[t]) << "|" << m.trackSampleNames[t];
    text << "\n" << base64Of (m.legacySoundLeft) << "|" << base64Of (m.legacySoundRight) << "|" << m.legacySoundName;
    return text.toStdString();
}

// Every kit a track can reach must be playable to its end.
void expectPlayableKits (GreelAudioProcessor& m, const std::string& what)
{
    // Tracks with no kit are skipped. Every other kit needs exactly one slice covering the whole
    // mono buffer, stereo channels either absent or as long as mono, and a rate from 1000 to
    // 768000 Hz. ASSERT_EQ returns from this function early, so slices[0] is read only when it
    // exists.
    for (int t = 0; t < 8; ++t)
    {
        const auto* kit = m.trackKitPtrs[t].load();
        if (kit == nullptr)
            continue;
        ASSERT_EQ (kit->slices.size(), 1u) << what;
        EXPECT_EQ ((size_t) kit->slices[0].length, kit->mono.size()) << what;
        EXPECT_TRUE (kit->left.empty() || (kit->left.size() == kit->mono.size() && kit->right.size() == kit->mono.size()))
            << what;
        EXPECT_TRUE (kit->rate >= 1000.0 && kit->rate <= 768000.0) << what;
    }
    for (auto* p : m.getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue())) << what;
}
} // namespace

// The machine each bad block is given: unlike busyMachine, so that a restore would show.
static std::unique_ptr<GreelAudioProcessor> targetMachine()
{
    // Tempo 60 and a flat 300-sample track 1 differ from busyMachine's 133.3 and its wave, so a
    // block from busyMachine that was wrongly applied would change the snapshot.
    auto m = busyMachine();
    setPlain (*m, "tempo", 60.0f);
    m->installTrackSample (1, std::vector<float> (300, 0.25f), 44100.0, "mine", {}, {});
    return m;
}

TEST (BadBlocks, RefusedBlocksChangeNothing)
{
    // One valid block, then variants of it damaged at each layer: container, length field, XML
    // text and content.
    const auto good = save (*busyMachine());
    const auto text = textOf (good);

    juce::MemoryBlock wrongMagic (good);
    // Only the first magic byte changes; length and text stay valid, so the refusal has to come
    // from the magic alone.
    static_cast<char*> (wrongMagic.getData())[0] = 'W';
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    // Dropping 3 bytes removes the trailing zero byte and the last two characters of text.
    juce::MemoryBlock cutBeforeTheEnd (good.getData(), good.getSize() - 3);

    // 200,000 opening and 200,000 closing tags, 1,400,000 characters in all, nested inside STATE.
    const auto deep = juce::String::repeatedString ("<a>", 200000) + juce::String::repeatedString ("</a>", 200000);

    // getSize() is 9 more than the real text length, which excludes 4 bytes of magic, 4 of length
    // and the zero byte. In the entity case each level repeats the one before ten times, so c
    // stands for 1,000 characters.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "truncated", truncated },
        { "cut inside the closing tag", cutBeforeTheEnd },
        { "length field zero", withLengthField (good, 0) },
        { "length field larger than the block", withLengthField (good, (juce::uint32) good.getSize()) },
        { "length field short", withLengthField (good, (juce::uint32) good.getSize() / 2) },
        { "broken XML", blockFromText (text.replace ("/>", ">", false)) },
        { "not XML", blockFromText ("hello there") },
        { "other top element", blockFromText (text.replace ("<STATE", "<OTHERPLUGIN").replace ("</STATE>", "</OTHERPLUGIN>")) },
        { "entity expansion", blockFromText ("<!DOCTYPE STATE [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                             "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><STATE pattern=\"&c;\"/>") },
        { "deep nesting", blockFromText ("<STATE>" + deep + "</STATE>") },
    };
    for (const auto& [what, block] : cases)
    {
        // A fresh target for each case, so the effects of one case cannot carry into the next.
        auto m = targetMachine();
        const Snapshot before (*m);
        load (*m, block);
        before.expectSame (*m, what);
    }
}

TEST (BadBlocks, DamagedSoundAttributesLeaveTheSoundAsItWas)
{
    // Each block is the machine's own, with track 1's sound damaged: the rest restores to what it
    // already was, and track 1 keeps the very kit it had.
    const auto own = save (*targetMachine());
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "non-Base64 sample", withAttribute (own, "sample1", "this is not base64!") },
        { "Base64 of too few bytes", withAttribute (own, "sample1", "QUJD") },
        { "oversized sample", withAttribute (own, "sample1", juce::String::repeatedString ("AAAA", (16 << 20) + 1)) },
        { "rate NaN", withAttribute (own, "sampleRate1", "nan") },
        { "rate infinite", withAttribute (own, "sampleRate1", "inf") },
        { "rate zero", withAttribute (own, "sampleRate1", 0.0) },
        { "rate negative", withAttribute (own, "sampleRate1", -1.0) },
        { "rate absurd", withAttribute (own, "sampleRate1", 1.0e12) },
        { "rate below 1000 Hz", withAttribute (own, "sampleRate1", 999.0) },
        { "rate above 768 kHz", withAttribute (own, "sampleRate1", 768001.0) },
        { "rate not a number", withAttribute (own, "sampleRate1", "fast") },
    };
    for (const auto& [what, block] : cases)
    {
        auto m = targetMachine();
        const auto before = save (*m);
        // The kit pointer is compared after load, so even rebuilding an identical kit would fail
        // the case.
        const auto* kit = m->trackKitPtrs[1].load();
        load (*m, block);
        EXPECT_TRUE (save (*m) == before) << what;
        EXPECT_EQ (m->trackKitPtrs[1].load(), kit) << what;
    }

    // The edges of the range are rates like any other.
    for (double rate : { 1000.0, 768000.0 })
    {
        // The same block with a rate exactly on each edge: unlike 999 and 768001, these rates are
        // taken.
        auto m = targetMachine();
        load (*m, withAttribute (own, "sampleRate1", rate));
        EXPECT_EQ (m->trackSampleRates[1], rate);
    }
}

TEST (BadBlocks, SoundAttributesOutsideTheRulesLeaveOnlyThatSound)
{
    // The rest of the block still loads; the track keeps its sound.
    auto source = busyMachine();
    setPlain (*source, "tempo", 77.0f);
    // The source is at tempo 77 and its track 6 rate is 1e12. Both machines start as busyMachine,
    // so track 1 is "one" on both sides.
    const auto block = withAttribute (save (*source), "sampleRate6", "1e12");
    auto m = busyMachine();
    // The target's track 6 now differs from the block's, so keeping "kept" shows that the bad rate
    // discarded that sound only.
    m->installTrackSample (6, std::vector<float> (300, 0.25f), 44100.0, "kept", {}, {});
    load (*m, block);
    EXPECT_FLOAT_EQ (plainValue (*m, "tempo"), 77.0f);
    EXPECT_EQ (m->trackSampleNames[6], "kept");
    EXPECT_EQ (m->trackSampleNames[1], "one");
}

TEST (BadBlocks, ParameterValuesThatAreNotNumbersKeepTheCurrentValue)
{
    auto m = makeMachine();
    setPlain (*m, "tempo", 90.0f);
    setPlain (*m, "swing", 0.3f);
    auto tree = treeOf (save (*m));
    // nan and -inf are dropped and the current value stays. 1e12 is finite but far above grow's
    // range, so it is clamped to the top, 1.0 in plain units.
    tree.getChildWithProperty ("id", "tempo").setProperty ("value", "nan", nullptr);
    tree.getChildWithProperty ("id", "swing").setProperty ("value", "-inf", nullptr);
    tree.getChildWithProperty ("id", "grow").setProperty ("value", 1.0e12, nullptr);
    load (*m, blockFromTree (tree));
    EXPECT_FLOAT_EQ (plainValue (*m, "tempo"), 90.0f);
    EXPECT_FLOAT_EQ (plainValue (*m, "swing"), 0.3f);
    EXPECT_FLOAT_EQ (plainValue (*m, "grow"), 1.0f) << "a finite value out of range is clamped";
    // The raw tempo value the processor holds must be finite too, not just the parameter's view of
    // it.
    EXPECT_TRUE (std::isfinite (m->tempoParam->load()));
}

// Thousands of damaged copies of real blocks: nothing crashes; a block whose text is not a
// "STATE" document changes nothing; one that still is leaves a consistent, playable machine.
TEST (BadBlocks, MutatedBlocksNeverHurt)
{
    auto source = busyMachine();
    const auto good = save (*source);
    const auto fresh = save (*makeMachine());
    // A busy block and a default one, taken in turn by round parity.
    const juce::MemoryBlock seeds[] = { good, fresh };

    auto m = busyMachine();
    const auto start = std::chrono::steady_clock::now();
    // A fixed seed makes every run repeat exactly, and the 40-second cap bounds the test on slow
    // machines.
    std::mt19937 random (20240611);
    int rejected = 0, accepted = 0;
    for (int round = 0; round < 4000; ++round)
    {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds (40))
            break;
        juce::MemoryBlock block (seeds[round % 2]);
        auto* bytes = static_cast<unsigned char*> (block.getData());
        // One to four edits per block.
        const int edits = 1 + (int) (random() % 4);
        // The size check stops once truncation has emptied the block and keeps random() %
        // getSize() from dividing by zero.
        for (int e = 0; e < edits && block.getSize() > 0; ++e)
        {
            const auto at = random() % block.getSize();
            // Four kinds of edit: flip one bit, cut the block at the position, insert one
            // character, or overwrite a byte with a random value.
            switch (random() % 4)
            {
                case 0: bytes[at] ^= (unsigned char) (1u << (random() % 8)); break;
                case 1: block.setSize (at); break;
                // random() % 16 indexes the table's 16 characters and never its terminating zero.
                case 2: { const char c = "<>\"/=&;AZaz09 \x80\xff"[random() % 16]; block.insert (&c, 1, at); break; }
                default: bytes[at] = (unsigned char) random(); break;
            }
            // setSize and insert may move the data, so the pointer is taken again after every
            // edit.
            bytes = static_cast<unsigned char*> (block.getData());
        }

        // The verdict: does the framework's reader see a "STATE" document? Only blocks that pass
        // the machine's own check reach that reader: on broken UTF-8 it reads past the text.
        std::unique_ptr<juce::XmlElement> xml;
        if (greel::isPlausibleStateBlock (block.getData(), (int) block.getSize()))
            xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        // The tag is compared ignoring case. Readable blocks must load; the rest must leave the
        // machine exactly as it was.
        const bool readable = xml != nullptr && xml->getTagName().equalsIgnoreCase ("STATE");
        const Snapshot before (*m);
        load (*m, block);
        const auto what = "round " + std::to_string (round);
        if (! readable)
        {
            ++rejected;
            before.expectSame (*m, what);
        }
        else
        {
            ++accepted;
            expectPlayableKits (*m, what);
            // What the machine now is must survive its own round trip. (Compared by content: the
            // parameter tree may keep a value's saved text as it was written.)
            auto copy = makeMachine();
            const auto saved = save (*m);
            load (*copy, saved);
            EXPECT_EQ (fingerprint (*copy), fingerprint (*m)) << what;
            // Back to the good block, so each round loads into the same known machine.
            load (*m, good);
        }
        // Stop at the first failure rather than repeat it for thousands of rounds.
        if (HasFailure())
            break;
    }
    // Both branches must run often enough for the test to mean anything.
    EXPECT_GT (rejected, 500);
    EXPECT_GT (accepted, 20);
}
