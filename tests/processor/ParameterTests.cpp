/*
 * Checks the processor's parameter list against a hand-written table: count, order, identifier,
 * display name, label, parameter class, range, step and default. It also checks the per-track
 * voice choice lists and the track identifier helper. The expected table holds nine global
 * parameters followed by eight per-track parameters for each of eight tracks, giving 9 + 64 = 73
 * rows. Each test builds its own GreelAudioProcessor, so the defaults seen are the ones a new
 * machine starts with.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
enum class Kind { Float, Bool, Int, Choice };

// One row of the expected table: start, end and step are the plain-unit range and interval, and
// def is the default in plain units, compared after converting the parameter's normalised default
// back.
struct Expected
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, step, def;
    const char* label;
};

// The host's view of the machine, in host order, written out from the parameter table.
std::vector<Expected> expectedParameters()
{
    std::vector<Expected> list = {
        { "tempo", "Tempo", Kind::Float, 40, 220, 0.1f, 100, "bpm" },
        { "swing", "Swing", Kind::Float, 0, 1, 0.01f, 0, "" },
        { "grow", "Greels", Kind::Float, 0, 1, 0.01f, 0.35f, "" },
        { "level", "Level", Kind::Float, -24, 6, 0.1f, 0, "dB" },
        { "run", "Run", Kind::Bool, 0, 1, 1, 0, "" },
        { "pattern", "Play the pattern", Kind::Bool, 0, 1, 1, 1, "" },
        { "length", "Steps", Kind::Int, 4, 16, 1, 16, "" },
        { "sync", "Sync to host", Kind::Bool, 0, 1, 1, 1, "" },
        { "rate", "Rate", Kind::Choice, 0, 4, 1, 1, "" },
    };
    // Indexed by track number 0–7: prefixes start each display name, tones gives each track's tone
    // default and voices each track's default voice index.
    static const char* prefixes[8] = { "Kick", "Snare", "Hat", "Open hat", "Tom", "Clap", "Rim", "Perc" };
    static const float tones[8] = { 0.55f, 0.80f, 0.90f, 0.90f, 0.70f, 0.80f, 0.85f, 0.85f };
    static const float voices[8] = { 1, 0, 0, 0, 0, 0, 0, 1 };
    // Static so the c_str pointers stored in the returned rows outlive the call; they stay valid
    // only until the next call clears these vectors. The reserve of 64 matters: a reallocation
    // during the loop would move the strings and leave the pointers already pushed dangling.
    static std::vector<std::string> ids, names; // keep the c-strings alive
    ids.clear();
    names.clear();
    ids.reserve (64);
    names.reserve (64);
    struct PerTrack { const char* prefix; const char* suffix; Kind kind; float start, end, step; const char* label; };
    const PerTrack perTrack[8] = {
        { "tune", " tune", Kind::Float, -12, 12, 0.01f, "" },
        { "decay", " decay", Kind::Float, 0, 1, 0.001f, "" },
        { "tone", " tone", Kind::Float, 0, 1, 0.001f, "" },
        { "lvl", " level", Kind::Float, -30, 6, 0.1f, "dB" },
        { "pan", " pan", Kind::Float, -1, 1, 0.001f, "" },
        { "mute", " mute", Kind::Bool, 0, 1, 1, "" },
        { "solo", " solo", Kind::Bool, 0, 1, 1, "" },
        { "voice", " sound", Kind::Choice, 0, 6, 1, "" },
    };
    // Track-major order, so row 9 + 8*t + k is parameter k of track t; for example tone3 (t = 3, k
    // = 2) lands at index 35.
    for (int t = 0; t < 8; ++t)
        for (int k = 0; k < 8; ++k)
        {
            // The id joins prefix and track number with no separator ("lvl" and 3 give "lvl3");
            // the name joins the track prefix and the suffix, e.g. "Open hat level".
            ids.push_back (std::string (perTrack[k].prefix) + std::to_string (t));
            names.push_back (std::string (prefixes[t]) + perTrack[k].suffix);
            // Only decay (k = 1, always 0.5), tone (k = 2, from tones) and voice (k = 7, from
            // voices) have nonzero defaults; the hat's tone is tones[2] = 0.90 and the kick's
            // voice is voices[0] = 1.
            float def = k == 1 ? 0.5f : k == 2 ? tones[t] : k == 7 ? voices[t] : 0.0f;
            list.push_back ({ ids.back().c_str(), names.back().c_str(), perTrack[k].kind, perTrack[k].start,
                              perTrack[k].end, perTrack[k].step, def, perTrack[k].label });
        }
    return list;
}

// Maps the normalised 0..1 default back through the parameter's own range, so a bool reads 0 or 1
// and a choice its index; tempo's 100 in 40..220 sits at 1/3 and converts back to 100.
float plainDefault (juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getDefaultValue());
}
} // namespace

TEST (Parameters, HostSeesSeventyThreeInDocumentedOrder)
{
    GreelAudioProcessor machine;
    const auto& params = machine.getParameters();
    const auto expected = expectedParameters();
    // Both sizes are asserted so the indexed loop below can read past neither list.
    ASSERT_EQ (params.size(), 73);
    ASSERT_EQ (expected.size(), 73u);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        // Every entry must be a RangedAudioParameter so its range and default can be read; the
        // kind-specific casts below then pin the concrete class.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), e.id);
        // 100 characters is longer than any expected name, so the full name is compared.
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getLabel(), e.label);
        EXPECT_EQ (p->getVersionHint(), 1);
        switch (e.kind)
        {
            case Kind::Float:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                EXPECT_FLOAT_EQ (p->getNormalisableRange().interval, e.step);
                // A skew of 1.0 means a linear mapping between plain and normalised values.
                EXPECT_FLOAT_EQ (p->getNormalisableRange().skew, 1.0f);
                break;
            case Kind::Bool: ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
            case Kind::Int: ASSERT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr); break;
            case Kind::Choice: ASSERT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr); break;
        }
        EXPECT_FLOAT_EQ (p->getNormalisableRange().start, e.start);
        EXPECT_FLOAT_EQ (p->getNormalisableRange().end, e.end);
        // The tolerance absorbs rounding in the plain to normalised to plain round trip.
        EXPECT_NEAR (plainDefault (*p), e.def, 1e-6);
        // The raw handle the audio thread reads holds the same default.
        EXPECT_NEAR (machine.apvts.getRawParameterValue (e.id)->load(), e.def, 1e-6);
    }
}

TEST (Parameters, VoiceListsPerTrack)
{
    GreelAudioProcessor machine;
    auto choices = [&] (const char* pid) {
        return dynamic_cast<juce::AudioParameterChoice*> (machine.apvts.getParameter (pid))->choices;
    };
    // Tracks 0–5 share one list while tracks 6 and 7 have their own; all three end with the same
    // entry at index 6, the top of the 0–6 voice range in the table.
    const juce::StringArray common { "808", "909", "606", "LINN", "CR-78", "ELECTRO", "YOUR SOUND" };
    const juce::StringArray rims { "RIMSHOT", "909 RIM", "CLAVE", "COWBELL", "WOOD", "SIDE STICK", "YOUR SOUND" };
    const juce::StringArray percs { "BLIP", "CONGA", "SHAKER", "TAMBOURINE", "BONGO", "ZAP", "YOUR SOUND" };
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ (choices (GreelAudioProcessor::tid ("voice", t).toRawUTF8()), common) << t;
    EXPECT_EQ (choices ("voice6"), rims);
    EXPECT_EQ (choices ("voice7"), percs);
    // Defaults shown as text: voice7 and voice0 both default to index 1, giving "CONGA" and "909",
    // and rate's default index 1 gives "1/16".
    EXPECT_EQ (machine.apvts.getParameter ("voice7")->getCurrentValueAsText(), "CONGA");
    EXPECT_EQ (machine.apvts.getParameter ("voice0")->getCurrentValueAsText(), "909");
    EXPECT_EQ (machine.apvts.getParameter ("rate")->getCurrentValueAsText(), "1/16");

    // voiceName takes track then index and reads the same lists: track 6 index 3 is from the
    // track-6 list, track 4 index 4 from the common list.
    EXPECT_STREQ (GreelAudioProcessor::voiceName (6, 3), "COWBELL");
    EXPECT_STREQ (GreelAudioProcessor::voiceName (7, 6), "YOUR SOUND");
    EXPECT_STREQ (GreelAudioProcessor::voiceName (4, 4), "CR-78");
}

TEST (Parameters, TrackIdentifiers)
{
    // tid accepts a track number beyond the eight tracks and joins prefix and number as given.
    EXPECT_EQ (GreelAudioProcessor::tid ("lvl", 12), "lvl12");
    EXPECT_EQ (GreelAudioProcessor::tid ("mute", 0), "mute0");
    EXPECT_EQ (GreelAudioProcessor::tid ("voice", 7), "voice7");
}
