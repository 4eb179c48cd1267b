/*
 * Runs one JACK transport session per take through a bash script and reads back what it recorded.
 * `playInJalv` and `playInQtractor` each fill a temporary folder with a copy of the bundle, the
 * script and the host's own state or session file, then hand the folder to `run`. `run` starts the
 * script, retries when a host dies, and on success calls `readTake` to parse the take's files into
 * a `JackTake`. A `JackTake`'s queries all work on its `cycles`, which must be in recording order:
 * `frameAt` maps a recorded sample to a transport frame, `skips` and `locates` sort the frame
 * jumps between consecutive cycles, and `skipSlack` turns nearby skips into a timing tolerance.
 */
#include "JackTransportSession.h"
#include "KickOnlyState.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace
{
// jackd or jalv dies now and then on a loaded machine, or never comes up: such a take is run afresh.
constexpr int attempts = 4;
// The script's exit code that `run` counts as a host death and retries; any other nonzero code
// ends the take as failed.
constexpr int hostDied = 75;

// Missing files leave the matching vectors empty, because each loop then reads nothing.
JackTake readTake (const juce::File& dir)
{
    JackTake take;
    juce::MemoryBlock audio;
    dir.getChildFile ("take.f32").loadFileAsData (audio);
    const auto* samples = static_cast<const float*> (audio.getData());
    // The audio is interleaved stereo, and `i + 1 <` drops an odd trailing float: 5 floats give
    // the pairs (0,1) and (2,3), and float 4 is dropped.
    for (size_t i = 0; i + 1 < audio.getSize() / sizeof (float); i += 2)
    {
        take.left.push_back (samples[i]);
        take.right.push_back (samples[i + 1]);
    }
    std::ifstream cycles (dir.getChildFile ("take.cycles").getFullPathName().toStdString());
    JackTake::Cycle c {};
    int rolling = 0;
    // Each record holds four numbers: sample, frames, a 0/1 rolling flag, then frame. Reading
    // stops at the first field that fails to parse.
    while (cycles >> c.sample >> c.frames >> rolling >> c.frame)
    {
        c.rolling = rolling != 0;
        take.cycles.push_back (c);
    }
    std::ifstream xruns (dir.getChildFile ("take.xruns").getFullPathName().toStdString());
    for (int64_t x = 0; xruns >> x;)
        take.xruns.push_back (x);
    return take;
}
} // namespace

std::optional<int64_t> JackTake::frameAt (int64_t sample) const
{
    // `upper_bound` needs `cycles` sorted by `sample`. The cycle before the first one that starts
    // after `sample` is the cycle holding it. With cycles at 0 (frame 1000) and 256, sample 100
    // gives 1000 + 100 = 1100.
    const auto c = std::upper_bound (cycles.begin(), cycles.end(), sample, [] (int64_t s, const Cycle& x) { return s < x.sample; });
    // A sample before the first cycle has no frame.
    if (c == cycles.begin())
        return {};
    const auto& cycle = *std::prev (c);
    // A sample in a stopped cycle, or in a gap past a cycle's end, has no frame.
    if (! cycle.rolling || sample >= cycle.sample + cycle.frames)
        return {};
    return cycle.frame + (sample - cycle.sample);
}

std::vector<JackTake::Skip> JackTake::skips() const
{
    std::vector<Skip> found;
    // Reported xruns carry 0 frames, so `skipSlack` grants them only the four periods.
    for (auto x : xruns)
        found.push_back ({ x, 0 });
    for (size_t c = 1; c < cycles.size(); ++c)
    {
        // The expected frame advances by the previous cycle's length only if that cycle rolled.
        // With a previous frame of 1000 rolling for 256 frames, a next frame of 1512 gives a jump
        // of 256, which counts as a skip. 24000 is half a second at 48 kHz.
        const int64_t jump = cycles[c].frame - (cycles[c - 1].rolling ? cycles[c - 1].frame + cycles[c - 1].frames : cycles[c - 1].frame);
        if (jump > 0 && jump <= 24000)
            found.push_back ({ cycles[c].sample, jump });
    }
    return found;
}

std::vector<int64_t> JackTake::locates() const
{
    std::vector<int64_t> found;
    for (size_t c = 1; c < cycles.size(); ++c)
    {
        const int64_t jump = cycles[c].frame - (cycles[c - 1].rolling ? cycles[c - 1].frame + cycles[c - 1].frames : cycles[c - 1].frame);
        // This keeps every nonzero jump that `skips` rejects: backward jumps and forward jumps
        // over 24000.
        if (jump != 0 && ! (jump > 0 && jump <= 24000))
            found.push_back (cycles[c].sample);
    }
    return found;
}

std::optional<int64_t> JackTake::skipSlack (int64_t since, int64_t sample, int period) const
{
    std::optional<int64_t> slack;
    for (const auto& s : skips())
        if (s.sample > since - 4 * period && s.sample <= sample + 4 * period)
            slack = std::max (slack.value_or (0), 4 * (int64_t) period + s.frames);
    return slack;
}

namespace
{
// A folder with a copy of the bundle and the script, for one test's takes.
juce::File prepare (const juce::File& dir, const juce::String& script)
{
    const auto lv2 = dir.getChildFile ("lv2");
    lv2.createDirectory();
    // The bundle is copied through the shell into `lv2/QV Greel.lv2`, the name under which the
    // script's `lv2` argument finds it.
    std::system (("cp -r " + juce::String (GREEL_LV2_BUNDLE).quoted() + " " + lv2.getChildFile ("QV Greel.lv2").getFullPathName().quoted()).toRawUTF8());
    dir.getChildFile ("script").replaceWithText (script);
    return lv2;
}

// Runs transport-session.sh with the host's own arguments until a take in which no host died.
JackTake run (const juce::File& dir, const juce::String& host, int period)
{
    JackTake take;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        // The arguments go in this order: timeline program, lv2 folder, script, take prefix,
        // period, then `host`. `host` is appended unquoted so that its words become separate
        // arguments, which is why callers quote the paths inside it. Both output streams go to
        // `session.log`.
        const auto command = "bash " + juce::String (GREEL_TRANSPORT_SESSION).quoted() + " " + juce::String (GREEL_JACK_TIMELINE).quoted()
                           + " " + dir.getChildFile ("lv2").getFullPathName().quoted() + " " + dir.getChildFile ("script").getFullPathName().quoted()
                           + " " + dir.getChildFile ("take").getFullPathName().quoted() + " " + juce::String (period) + " " + host
                           + " > " + dir.getChildFile ("session.log").getFullPathName().quoted() + " 2>&1";
        // This removes any commands file an earlier attempt left behind.
        dir.getChildFile ("take.commands").deleteFile();
        const int status = std::system (command.toRawUTF8());
        // A script killed by a signal yields -1, which counts as a failure, not a death.
        const int code = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        if (code == hostDied)
        {
            ++take.deaths;
            // The pause before the next attempt is two seconds.
            juce::Thread::sleep (2000);
            continue;
        }
        if (code != 0)
        {
            // A non-empty `output` is how callers tell a failed take; it gathers the session, host
            // and timeline logs.
            take.output = "the session failed (" + juce::String (code) + "):\n" + dir.getChildFile ("session.log").loadFileAsString()
                        + dir.getChildFile ("take.host.log").loadFileAsString() + dir.getChildFile ("take.timeline.log").loadFileAsString();
            return take;
        }
        // `readTake` builds a fresh take, so the death count is saved here and put back after it.
        const int deaths = take.deaths;
        // GREEL_KEEP_TAKES names a folder to keep each take's files in, to look into a failure.
        if (const char* keep = std::getenv ("GREEL_KEEP_TAKES"))
            std::system (("cp -r " + dir.getFullPathName().quoted() + " " + juce::String (keep).quoted()).toRawUTF8());
        take = readTake (dir);
        take.deaths = deaths;
        return take;
    }
    // Every attempt ended with a host death, so only the host's last log is left to report.
    take.output = "a host died in every take:\n" + dir.getChildFile ("take.host.log").loadFileAsString();
    return take;
}
} // namespace

JackTake playInJalv (const juce::String& script, const juce::MemoryBlock& state, int period)
{
    juce::TemporaryFile temp;
    const auto dir = temp.getFile();
    prepare (dir, script);
    const auto stateDir = dir.getChildFile ("state");
    stateDir.createDirectory();
    // The state goes into `state/state.ttl` as a preset whose subject is `<>`. The folder's path
    // is passed quoted after the plugin URI.
    stateDir.getChildFile ("state.ttl").replaceWithText (lv2PresetTurtle ("<>", {}, state));
    return run (dir, "jalv https://pellmore.audio/plugins/qv-greel " + stateDir.getFullPathName().quoted(), period);
}

// The session file fixes the sample rate at 48000 Hz and 960 ticks per beat, and makes the
// transport follow JACK's (`input`). The machine's state is embedded in base64 as a string config.
// The clicks clip starts at 0 and lasts `clickSamples` samples.
JackTake playInQtractor (const juce::String& script, const juce::MemoryBlock& state, const juce::File& clicks, int64_t clickSamples,
                         double bpm, int beatsPerBar, int period)
{
    juce::TemporaryFile temp;
    const auto dir = temp.getFile();
    prepare (dir, script);
    clicks.copyFileTo (dir.getChildFile ("clicks.wav"));
    juce::MemoryOutputStream session;
    session << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE qtractorSession>\n"
            << "<session version=\"Qtractor 0.9.31\" name=\"greel\">\n"
            << " <properties><directory>" << dir.getFullPathName() << "</directory><sample-rate>48000</sample-rate>"
            << "<tempo>" << bpm << "</tempo><ticks-per-beat>960</ticks-per-beat><beats-per-bar>" << beatsPerBar
            << "</beats-per-bar><beat-divisor>2</beat-divisor></properties>\n"
            << " <devices><audio-engine><audio-control><transport-mode>input</transport-mode><timebase>0</timebase></audio-control>"
            << "<audio-bus name=\"Master\" mode=\"duplex\"><monitor>false</monitor><channels>2</channels><auto-connect>false</auto-connect>"
            << "</audio-bus></audio-engine></devices>\n <tracks>\n"
            << "  <track name=\"Greel\" type=\"midi\"><properties><input-bus>Master</input-bus><output-bus>Master</output-bus>"
            << "<midi-omni>true</midi-omni><midi-channel>0</midi-channel></properties>"
            << "<state><mute>false</mute><solo>false</solo><record>false</record><monitor>false</monitor><gain>1</gain><panning>0</panning></state>"
            << "<clips/><plugins><plugin type=\"LV2\"><filename>https://pellmore.audio/plugins/qv-greel</filename><index>0</index>"
            << "<label>QV Greel</label><activated>true</activated><configs><config key=\"https://pellmore.audio/plugins/qv-greel:StateString\" "
            << "type=\"http://lv2plug.in/ns/ext/atom#String\">" << state.toBase64Encoding() << "</config></configs><params/></plugin></plugins></track>\n"
            << "  <track name=\"Clicks\" type=\"audio\"><properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>"
            << "<state><mute>false</mute><solo>false</solo><record>false</record><monitor>false</monitor><gain>1</gain><panning>0</panning></state>"
            << "<clips><clip name=\"clicks\"><properties><name>clicks</name><start>0</start><offset>0</offset><length>"
            << juce::String (clickSamples)
            << "</length><gain>1</gain><panning>0</panning><mute>false</mute></properties>"
            << "<audio-clip><filename>clicks.wav</filename></audio-clip></clip></clips><plugins/></track>\n"
            << " </tracks>\n</session>\n";
    // The session file has to be on disk before `run` starts the host on it.
    dir.getChildFile ("greel.qtr").replaceWithText (session.toString());
    return run (dir, "qtractor " + dir.getChildFile ("greel.qtr").getFullPathName().quoted() + " " + juce::String (GREEL_SEQUENCER_STANDIN).quoted(), period);
}
