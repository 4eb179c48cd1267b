// Ardour 7 headless (ardour7-lua with its dummy audio backend) plays the built plug-in in real
// sessions, each format on a MIDI track following the transport at 120 bpm from the timeline's
// start: a steady beat with a MIDI region of off-beat notes on the machine's track, saved,
// reopened and played again; a tempo map; an automation lane; a loop recorded over its passes; and
// freshly made sessions for the downbeat. Everything Ardour writes stays in a private folder.
#include "KickOnlyState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace
{
// A 32-bit float WAV at the session's rate, no dither, no normalising: the samples as mixed.
constexpr const char* presetId = "6c1d2e3f-4051-4b62-9c73-8d94ea05b6c7";
constexpr const char* formatXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Greel test" id="5b0c1d2e-3f40-4a51-8b62-7c83d94ea5f6" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="SR_Session"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
)";
constexpr const char* presetXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="6c1d2e3f-4051-4b62-9c73-8d94ea05b6c7" name="Greel test">
  <ExportFormat id="5b0c1d2e-3f40-4a51-8b62-7c83d94ea5f6"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
)";

// Ardour 7.3's headless session dies in its own code now and then, more often on a loaded machine:
// heap corruption in its export's teardown (with any plug-in or none), in Session::save_state, or
// while loading. A step that ends without its last word and without a failure of ours is run
// afresh, up to this many times; a failure the script reports, or a script error, is final.
constexpr int attemptsPerStep = 8;

struct Scene
{
    const char* name; // the script's scene: steady, tempo, automation, loop, downbeat
    const char* format;
    double rate;
    double seconds;
    bool reopen;
};

using Stereo = std::vector<std::vector<float>>; // left, right

struct ArdourRun
{
    juce::String output;
    int latency = -1;
    std::vector<double> beats; // the host's grid: where its tempo map puts each beat
    Stereo first, reopened;
    int deaths = 0;            // steps Ardour died in and that were run afresh
    int64_t loopStart = 0, loopLength = 0;
    Stereo loopTake;           // the whole recording of the loop's passes, from the loop's start
};

Stereo readStereo (const juce::File& file, double rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr || reader->sampleRate != rate || reader->numChannels != 2)
        return {};
    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    Stereo channels;
    for (int c = 0; c < 2; ++c)
        channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
    return channels;
}

std::vector<float> readMono (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr || reader->numChannels != 1)
        return {};
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

// The words of the last line of output that starts with mark (or of the first).
juce::StringArray markedLine (const juce::String& output, const char* mark, bool last = true)
{
    juce::StringArray words;
    const auto rest = last ? output.fromLastOccurrenceOf (mark, false, false) : output.fromFirstOccurrenceOf (mark, false, false);
    words.addTokens (rest.upToFirstOccurrenceOf ("\n", false, false), " ", "");
    words.removeEmptyStrings();
    return words;
}

// Samples where sound starts after at least 1000 silent samples.
std::vector<long> onsetsOf (const std::vector<float>& out)
{
    std::vector<long> onsets;
    int silent = 1000;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const bool sounding = std::abs (out[i]) > 1.0e-6f;
        if (sounding && silent >= 1000)
            onsets.push_back ((long) i);
        silent = sounding ? 0 : silent + 1;
    }
    return onsets;
}

// Runs the session script for one scene in a fresh private home.
ArdourRun runArdour (const Scene& scene)
{
    ArdourRun run;
    juce::TemporaryFile temp;
    const auto dir = temp.getFile();
    const auto home = dir.getChildFile ("home");
    const auto config = home.getChildFile (".config");
    const auto cache = home.getChildFile (".cache");
    config.getChildFile ("ardour7/export").createDirectory();
    config.getChildFile ("ardour7/export/greel-test.format").replaceWithText (formatXml);
    config.getChildFile ("ardour7/export/greel-test.preset").replaceWithText (presetXml);
    const auto lv2 = dir.getChildFile ("lv2");
    lv2.createDirectory();
    const auto environment = "HOME=" + home.getFullPathName().quoted() + " XDG_CONFIG_HOME=" + config.getFullPathName().quoted()
                           + " XDG_CACHE_HOME=" + cache.getFullPathName().quoted() + " LV2_PATH=" + lv2.getFullPathName().quoted();
    const juce::String format (scene.format);

    if (format == "VST3")
    {
        const auto bundle = home.getChildFile (".vst3/QV Greel.vst3");
        bundle.getParentDirectory().createDirectory();
        // Ardour trusts its scanner's index only when it is newer than the bundle: the copy is
        // dated a minute back, so that a scan within the same second still counts.
        std::system (("cp -r " + juce::String (GREEL_VST3_BUNDLE).quoted() + " " + bundle.getFullPathName().quoted()
                      + " && find " + bundle.getFullPathName().quoted() + " -exec touch -d '1 minute ago' {} +").toRawUTF8());
        // Ardour indexes VST3 bundles with its scanner before a session can load them.
        const auto scan = "env " + environment + " LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner "
                        + bundle.getFullPathName().quoted() + " 2>&1";
        if (std::system (scan.toRawUTF8()) != 0)
        {
            run.output = "ardour-vst3-scanner failed or is missing";
            return run;
        }
    }
    else
    {
        std::system (("cp -r " + juce::String (GREEL_LV2_BUNDLE).quoted() + " " + lv2.getChildFile ("QV Greel.lv2").getFullPathName().quoted()).toRawUTF8());
        const auto presets = lv2.getChildFile ("greel-test.lv2");
        presets.createDirectory();
        presets.getChildFile ("manifest.ttl").replaceWithText (
            "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
            "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
            "<urn:greel:test> a pset:Preset ;\n"
            "\tlv2:appliesTo <https://pellmore.audio/plugins/qv-greel> ;\n"
            "\trdfs:label \"Greel test\" ;\n"
            "\tstate:state [ <https://pellmore.audio/plugins/qv-greel:StateString> \"" + kickOnlyState (false, true).toBase64Encoding() + "\" ] .\n");
    }

    // Ardour runs in the private folder: it looks at its working folder too. The step's exit
    // status is the shell's: 124 when timeout stopped it, 128 + the signal when it died by one.
    auto step = [&] (const char* name, int& status) {
        const auto command = "cd " + dir.getFullPathName().quoted() + " && env " + environment + " GREEL_STEP=" + name
                           + " GREEL_SCENE=" + scene.name + " GREEL_DIR=" + dir.getFullPathName().quoted()
                           + " GREEL_RATE=" + juce::String ((int) scene.rate) + " GREEL_FORMAT=" + format
                           + " GREEL_PRESET=" + presetId + " GREEL_SECONDS=" + juce::String (scene.seconds)
                           + " timeout -k 10 120 ardour7-lua " + juce::String (GREEL_ARDOUR_SCRIPT).quoted() + " </dev/null 2>&1";
        juce::String output;
        status = -1;
        if (auto* pipe = popen (command.toRawUTF8(), "r"))
        {
            char line[4096];
            while (fgets (line, sizeof (line), pipe) != nullptr)
                output << line;
            status = pclose (pipe);
        }
        return output;
    };

    auto runToItsEnd = [&] (const char* name) {
        for (int attempt = 0; attempt < attemptsPerStep; ++attempt)
        {
            dir.getChildFile ("out").deleteRecursively();
            if (juce::String (name) == "create")
                dir.getChildFile ("session").deleteRecursively();
            int status = 0;
            const auto output = step (name, status);
            run.output << "[" << name << " " << (attempt + 1) << ", status " << status << "]\n" << output;
            if (output.contains ("GREEL-DONE"))
                return true;
            if (output.contains ("GREEL-FAIL") || output.contains ("\nError: ") || output.startsWith ("Error: "))
                return false;
            ++run.deaths;
        }
        return false;
    };

    if (! runToItsEnd ("create"))
        return run;
    if (const auto latency = markedLine (run.output, "GREEL-LATENCY "); ! latency.isEmpty())
        run.latency = latency[0].getIntValue();
    for (const auto& beat : markedLine (run.output, "GREEL-BEATS "))
        run.beats.push_back (beat.getDoubleValue());
    if (juce::String (scene.name) != "loop")
        run.first = readStereo (dir.getChildFile ("out/first.wav"), scene.rate);
    if (! scene.reopen || ! runToItsEnd ("reopen"))
        return run;

    if (juce::String (scene.name) != "loop")
    {
        run.reopened = readStereo (dir.getChildFile ("out/reopened.wav"), scene.rate);
        return run;
    }
    // The loop's take: one source a channel holding every pass, its first sample the loop's start.
    const auto loop = markedLine (run.output, "GREEL-LOOP ");
    const auto first = markedLine (run.output.fromLastOccurrenceOf ("GREEL-LOADED", false, false), "GREEL-TAKE ", false);
    if (loop.size() != 2 || first.size() != 4 || first[0].getLargeIntValue() != loop[0].getLargeIntValue() || first[1] != "0")
        return run;
    run.loopStart = loop[0].getLargeIntValue();
    run.loopLength = loop[1].getLargeIntValue() - run.loopStart;
    const auto files = dir.getChildFile ("session/interchange").findChildFiles (juce::File::findFiles, true, first[3].replace ("%L", "%*"));
    for (const char* side : { "%L.wav", "%R.wav" })
        for (const auto& f : files)
            if (f.getFileName().endsWith (side))
                run.loopTake.push_back (readMono (f));
    return run;
}

// Each onset within tolerance of its expected sample, one for one. The transport's first beat may
// come up to the latency late: Ardour now and then starts without the count-in a plug-in's latency
// needs (seen in freshly made sessions), and the machine then hears of the downbeat only once it
// had to have begun; see docs/hosts.md.
void expectOnsets (const std::vector<long>& onsets, const std::vector<double>& expected, double tolerance, int latency,
                   const juce::String& what)
{
    ASSERT_EQ (onsets.size(), expected.size())
        << what << ": first onset " << (onsets.empty() ? -1 : onsets[0]) << ", last " << (onsets.empty() ? -1 : onsets.back());
    for (size_t k = 0; k < expected.size(); ++k)
    {
        const double late = onsets[k] - expected[k];
        if (k == 0 && expected[0] == 0.0)
            EXPECT_TRUE (late >= -tolerance && late <= latency + tolerance) << what << " downbeat " << late;
        else
            EXPECT_LE (std::abs (late), tolerance) << what << " " << k << " late by " << late;
    }
}

void expectPlayed (const ArdourRun& run, const Scene& scene)
{
    ASSERT_TRUE (run.output.contains ("GREEL-DONE")) << run.output;
    ASSERT_FALSE (run.first.empty()) << run.output;
    ASSERT_FALSE (run.beats.empty()) << run.output;
    EXPECT_EQ (run.latency, (int) std::round (0.0015 * scene.rate));
    if (run.deaths > 0)
        std::printf ("Ardour died in %d step(s) of this run, which were run afresh\n", run.deaths);
}

// The kick, panned hard left, within 8 samples of every beat of the host's grid (Ardour hands out
// ppq rounded to 1/1920 beat); the region's Rim notes, hard right, within 2 samples of every
// off-beat; reopened, the session plays the very same samples.
void expectSteadyBeat (const Scene& scene)
{
    const auto run = runArdour (scene);
    ASSERT_NO_FATAL_FAILURE (expectPlayed (run, scene));
    expectOnsets (onsetsOf (run.first[0]), run.beats, 8.0, run.latency, "kick");
    std::vector<double> offBeats; // the region's eight notes, a quarter of a second after each beat
    for (size_t k = 0; k < run.beats.size() && k < 8; ++k)
        offBeats.push_back (run.beats[k] + scene.rate / 4.0);
    expectOnsets (onsetsOf (run.first[1]), offBeats, 2.0, run.latency, "region note");
    ASSERT_FALSE (run.reopened.empty()) << run.output;
    const auto kicks = onsetsOf (run.first[0]), kicksReopened = onsetsOf (run.reopened[0]);
    ASSERT_EQ (kicksReopened.size(), kicks.size());
    if (kicksReopened[0] == kicks[0])
    {
        EXPECT_EQ (run.reopened, run.first);
        return;
    }
    // Ardour started one of the two without its count-in: that downbeat came the latency later,
    // and the kick's faint tail with it. The region's channel is the same; so is the kick's from
    // its second beat on, but for that tail (well below the onsets' threshold of 1e-6).
    std::printf ("Ardour started one take without its count-in: downbeats at %ld and %ld\n", kicks[0], kicksReopened[0]);
    EXPECT_LE (std::abs (kicksReopened[0] - kicks[0]), run.latency + 8);
    EXPECT_EQ (run.reopened[1], run.first[1]);
    EXPECT_TRUE (std::equal (kicks.begin() + 1, kicks.end(), kicksReopened.begin() + 1));
    for (size_t i = (size_t) kicks[1]; i < run.first[0].size(); ++i)
        ASSERT_NEAR (run.reopened[0][i], run.first[0][i], 1.0e-5f) << i;
}

std::string formatName (const testing::TestParamInfo<const char*>& info) { return info.param; }
} // namespace

// Every take ends a tenth of a second after a beat, so that no beat falls on its very end.
TEST (ArdourHeadless, Vst3BeatAndRegionNotesOnTheGridAt48kHzAndAfterReopening) { expectSteadyBeat ({ "steady", "VST3", 48000.0, 4.1, true }); }
TEST (ArdourHeadless, Vst3BeatAndRegionNotesOnTheGridAt44k1HzAndAfterReopening) { expectSteadyBeat ({ "steady", "VST3", 44100.0, 4.1, true }); }
TEST (ArdourHeadless, Lv2BeatAndRegionNotesOnTheGridAt48kHzAndAfterReopening) { expectSteadyBeat ({ "steady", "LV2", 48000.0, 4.1, true }); }

// A tempo map with a change at a bar line (120 to 100 bpm at bar 3) and one inside a bar (to 125
// on bar 3's last beat; Ardour 7.3 puts tempo changes on beats): every kick on the host's beats.
class ArdourTempoMap : public testing::TestWithParam<const char*> {};
TEST_P (ArdourTempoMap, EveryBeatOnTheHostsGrid)
{
    const Scene scene { "tempo", GetParam(), 48000.0, 8.1, false };
    const auto run = runArdour (scene);
    ASSERT_NO_FATAL_FAILURE (expectPlayed (run, scene));
    ASSERT_EQ (run.beats.size(), 16u) << run.output; // 8 at 120 bpm, 3 at 100, 5 at 125 within 8.1 s
    expectOnsets (onsetsOf (run.first[0]), run.beats, 8.0, run.latency, "kick");
}
INSTANTIATE_TEST_SUITE_P (Formats, ArdourTempoMap, testing::Values ("VST3", "LV2"), formatName);

// An automation lane mutes the kick from 1.75 s: the beats before it sound, none after.
class ArdourAutomation : public testing::TestWithParam<const char*> {};
TEST_P (ArdourAutomation, ALaneMutesTheKickAtItsTime)
{
    const Scene scene { "automation", GetParam(), 48000.0, 4.1, false };
    const auto run = runArdour (scene);
    ASSERT_NO_FATAL_FAILURE (expectPlayed (run, scene));
    std::vector<double> before;
    for (auto beat : run.beats)
        if (beat < 1.75 * scene.rate)
            before.push_back (beat);
    ASSERT_EQ (before.size(), 4u);
    expectOnsets (onsetsOf (run.first[0]), before, 8.0, run.latency, "kick");
    if (HasFailure())
        std::printf ("%s\n", run.output.toRawUTF8());
}
INSTANTIATE_TEST_SUITE_P (Formats, ArdourAutomation, testing::Values ("VST3", "LV2"), formatName);

// Ardour loops over bar 2 (beats 4 to 8) and records the machine's track: in every pass, the
// kick on each beat and the region's note on each off-beat, once each at the seams too.
class ArdourLoop : public testing::TestWithParam<const char*> {};
TEST_P (ArdourLoop, EveryPassOnTheGrid)
{
    const Scene scene { "loop", GetParam(), 48000.0, 0.0, true };
    const auto run = runArdour (scene);
    ASSERT_TRUE (run.output.contains ("GREEL-DONE")) << run.output;
    ASSERT_EQ (run.loopTake.size(), 2u) << run.output;
    if (run.deaths > 0)
        std::printf ("Ardour died in %d step(s) of this run, which were run afresh\n", run.deaths);
    ASSERT_EQ (run.loopLength, 96000) << run.output;
    const auto length = (int64_t) run.loopTake[0].size();
    ASSERT_GE (length, 2 * run.loopLength + 48000) << run.output;

    // Half a second apart at 120 bpm, from the loop's start in each pass; the take's first
    // sample is the loop's start.
    std::vector<double> onBeats, offBeats;
    for (int64_t at = 0; at + 24000 <= length; at += 24000)
    {
        onBeats.push_back ((double) at);
        offBeats.push_back ((double) at + 12000);
    }
    auto kicks = onsetsOf (run.loopTake[0]);
    while (! kicks.empty() && kicks.back() + 24000 > length)
        kicks.pop_back();
    expectOnsets (kicks, onBeats, 8.0, 0, "kick");
    auto notes = onsetsOf (run.loopTake[1]);
    while (! notes.empty() && notes.back() + 12000 > length)
        notes.pop_back();
    expectOnsets (notes, offBeats, 2.0, 0, "region note");
}
INSTANTIATE_TEST_SUITE_P (Formats, ArdourLoop, testing::Values ("VST3", "LV2"), formatName);

// Freshly made sessions played from the start: the downbeat sounds every time, whatever the
// instance did before the transport started. With the steady, tempo and automation sessions,
// ten a format.
class ArdourFreshSession : public testing::TestWithParam<std::tuple<const char*, int>> {};
TEST_P (ArdourFreshSession, TheDownbeatSounds)
{
    const auto [format, index] = GetParam();
    const Scene scene { "downbeat", format, index % 2 == 0 ? 48000.0 : 44100.0, 1.1, false };
    const auto run = runArdour (scene);
    ASSERT_NO_FATAL_FAILURE (expectPlayed (run, scene));
    expectOnsets (onsetsOf (run.first[0]), run.beats, 8.0, run.latency, "kick");
}
std::string sessionName (const testing::TestParamInfo<std::tuple<const char*, int>>& info)
{
    return std::string (std::get<0> (info.param)) + "_" + std::to_string (std::get<1> (info.param));
}
INSTANTIATE_TEST_SUITE_P (Vst3, ArdourFreshSession, testing::Combine (testing::Values ("VST3"), testing::Range (0, 6)), sessionName);
INSTANTIATE_TEST_SUITE_P (Lv2, ArdourFreshSession, testing::Combine (testing::Values ("LV2"), testing::Range (0, 7)), sessionName);
