// Plays one scene of the session script in Ardour 7 headless (ardour7-lua with its dummy audio
// backend), in a private folder that holds everything Ardour writes.
#include "ArdourSession.h"
#include "KickOnlyState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>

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
} // namespace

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
        presets.getChildFile ("manifest.ttl").replaceWithText (lv2PresetTurtle ("<urn:greel:test>", "Greel test", kickOnlyState (false, true)));
    }

    // Ardour runs in the private folder: it looks at its working folder too. The step's exit
    // status is the shell's: 124 when timeout stopped it, 128 + the signal when it died by one.
    auto step = [&] (const char* name, int& status) {
        const auto command = "cd " + dir.getFullPathName().quoted() + " && env " + environment + " GREEL_STEP=" + name
                           + " GREEL_SCENE=" + scene.name + " GREEL_DIR=" + dir.getFullPathName().quoted()
                           + " GREEL_RATE=" + juce::String ((int) scene.rate) + " GREEL_FORMAT=" + format
                           + " GREEL_PRESET=" + presetId + " GREEL_SECONDS=" + juce::String (scene.seconds)
                           + " GREEL_LV2_PRESET=" + juce::String (scene.lv2Preset).quoted()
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
            run.deathNotes << " " << name << ":" << (WIFEXITED (status) ? WEXITSTATUS (status) : -1);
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

void reportDeaths (const ArdourRun& run)
{
    if (run.deaths > 0)
        std::printf ("Ardour died in %d step(s) of this run, which were run afresh (step:exit status%s)\n", run.deaths,
                     run.deathNotes.toRawUTF8());
}
