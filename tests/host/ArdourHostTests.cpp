// Ardour 7 headless (ardour7-lua with its dummy audio backend) plays the built plug-in in a real
// session: each format on a MIDI track following the transport at 120 bpm, with a MIDI region of
// off-beat notes on that track, exported, saved, reopened and exported again. Everything Ardour writes stays in a private folder.
#include "ArdourSession.h"
#include "KickOnlyState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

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

std::vector<std::vector<float>> readStereo (const juce::File& file, double rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr || reader->sampleRate != rate || reader->numChannels != 2)
        return {};
    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    std::vector<std::vector<float>> channels;
    for (int c = 0; c < 2; ++c)
        channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
    return channels;
}

} // namespace

Run runArdour (const juce::String& format, double rate, const juce::String& lv2Preset)
{
    Run run;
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

    // Ardour runs in the private folder: it looks at its working folder too.
    auto step = [&] (const char* name) {
        const auto command = "cd " + dir.getFullPathName().quoted() + " && env " + environment + " GREEL_STEP=" + name
                           + " GREEL_DIR=" + dir.getFullPathName().quoted() + " GREEL_RATE=" + juce::String ((int) rate)
                           + " GREEL_FORMAT=" + format + " GREEL_PRESET=" + presetId + " GREEL_SECONDS=" + juce::String (seconds)
                           + " GREEL_LV2_PRESET=" + lv2Preset.quoted()
                           + " timeout 120 ardour7-lua " + juce::String (GREEL_ARDOUR_SCRIPT).quoted() + " </dev/null 2>&1";
        juce::String output;
        if (auto* pipe = popen (command.toRawUTF8(), "r"))
        {
            char line[4096];
            while (fgets (line, sizeof (line), pipe) != nullptr)
                output << line;
            pclose (pipe);
        }
        return output;
    };

    // Ardour 7.3's headless session now and then dies in its own code: malloc finds its heap
    // corrupt, in Session::save_state while creating the session or while loading it. A step that
    // dies between its first mark (plug-in loaded, session loaded) and its end is run afresh, up
    // to four times.
    auto runToItsEnd = [&] (const char* name) {
        juce::String output;
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            dir.getChildFile ("out").deleteRecursively();
            if (juce::String (name) == "create")
                dir.getChildFile ("session").deleteRecursively();
            output = step (name);
            run.output << output;
            if (output.contains ("GREEL-DONE") || output.contains ("GREEL-FAIL") || ! output.contains ("GREEL-"))
                break;
        }
        return output;
    };
    runToItsEnd ("create");
    const auto latencyLine = run.output.fromLastOccurrenceOf ("GREEL-LATENCY ", false, false);
    if (latencyLine.isNotEmpty())
        run.latency = latencyLine.getIntValue();
    if (! run.output.contains ("GREEL-DONE"))
        return run;
    run.first = readStereo (dir.getChildFile ("out/first.wav"), rate);

    if (runToItsEnd ("reopen").contains ("GREEL-DONE"))
        run.reopened = readStereo (dir.getChildFile ("out/reopened.wav"), rate);
    return run;
}

namespace
{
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

void expectBeatAndNotesOnTheGrid (const juce::String& format, double rate)
{
    const auto run = runArdour (format, rate);
    ASSERT_TRUE (run.output.contains ("GREEL-DONE")) << run.output;
    ASSERT_FALSE (run.first.empty()) << run.output;
    EXPECT_EQ (run.latency, (int) std::round (0.0015 * rate));

    // The export starts half a beat in. On the left, the pattern's kick alone: within 8 samples of
    // every beat (Ardour hands out ppq rounded to 1/1920 beat). (A beat exactly at the start of
    // the transport is lost in LV2: Ardour hands the block whose output starts there to the
    // plug-in as not playing, which is a stopped transport; see docs/hosts.md.) On the right, the
    // region's Rim notes alone: within 2 samples of every off-beat from 1.5 to 7.5.
    const double samplesPerBeat = rate / 2.0;
    const int beats = (int) (seconds * 2.0);
    struct Lane
    {
        const char* name;
        int channel, count;
        double firstBeat, tolerance;
    };
    for (const auto& lane : { Lane { "kick", 0, beats, 0.5, 8.0 }, Lane { "region note", 1, beats - 1, 1.0, 2.0 } })
    {
        const auto onsets = onsetsOf (run.first[(size_t) lane.channel]);
        ASSERT_EQ ((int) onsets.size(), lane.count) << format << " " << rate << " " << lane.name << " first onset " << (onsets.empty() ? -1 : onsets[0]);
        for (int k = 0; k < lane.count; ++k)
            EXPECT_LE (std::abs ((double) onsets[(size_t) k] - (k + lane.firstBeat) * samplesPerBeat), lane.tolerance)
                << format << " " << rate << " " << lane.name << " " << k;
    }

    // The saved session reopens as it was.
    ASSERT_FALSE (run.reopened.empty()) << run.output;
    EXPECT_EQ (run.reopened, run.first) << format << " " << rate;
}
} // namespace

TEST (ArdourHeadless, Vst3BeatAndRegionNotesOnTheGridAt48kHzAndAfterReopening) { expectBeatAndNotesOnTheGrid ("VST3", 48000.0); }
TEST (ArdourHeadless, Vst3BeatAndRegionNotesOnTheGridAt44k1HzAndAfterReopening) { expectBeatAndNotesOnTheGrid ("VST3", 44100.0); }
TEST (ArdourHeadless, Lv2BeatAndRegionNotesOnTheGridAt48kHzAndAfterReopening) { expectBeatAndNotesOnTheGrid ("LV2", 48000.0); }
