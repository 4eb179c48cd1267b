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
constexpr int hostDied = 75;

JackTake readTake (const juce::File& dir)
{
    JackTake take;
    juce::MemoryBlock audio;
    dir.getChildFile ("take.f32").loadFileAsData (audio);
    const auto* samples = static_cast<const float*> (audio.getData());
    for (size_t i = 0; i + 1 < audio.getSize() / sizeof (float); i += 2)
        take.left.push_back (samples[i]);
    std::ifstream cycles (dir.getChildFile ("take.cycles").getFullPathName().toStdString());
    JackTake::Cycle c {};
    int rolling = 0;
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
    const auto c = std::upper_bound (cycles.begin(), cycles.end(), sample, [] (int64_t s, const Cycle& x) { return s < x.sample; });
    if (c == cycles.begin())
        return {};
    const auto& cycle = *std::prev (c);
    if (! cycle.rolling || sample >= cycle.sample + cycle.frames)
        return {};
    return cycle.frame + (sample - cycle.sample);
}

JackTake playInJalv (const juce::String& script, const juce::MemoryBlock& state, int period)
{
    juce::TemporaryFile temp;
    const auto dir = temp.getFile();
    const auto lv2 = dir.getChildFile ("lv2");
    lv2.createDirectory();
    std::system (("cp -r " + juce::String (GREEL_LV2_BUNDLE).quoted() + " " + lv2.getChildFile ("QV Greel.lv2").getFullPathName().quoted()).toRawUTF8());
    const auto stateDir = dir.getChildFile ("state");
    stateDir.createDirectory();
    stateDir.getChildFile ("state.ttl").replaceWithText (lv2PresetTurtle ("<>", {}, state));
    dir.getChildFile ("script").replaceWithText (script);

    JackTake take;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        const auto command = "bash " + juce::String (GREEL_TRANSPORT_SESSION).quoted() + " " + juce::String (GREEL_JACK_TIMELINE).quoted()
                           + " " + lv2.getFullPathName().quoted() + " " + dir.getChildFile ("script").getFullPathName().quoted()
                           + " " + dir.getChildFile ("take").getFullPathName().quoted() + " " + juce::String (period)
                           + " jalv https://pellmore.audio/plugins/qv-greel " + stateDir.getFullPathName().quoted()
                           + " > " + dir.getChildFile ("session.log").getFullPathName().quoted() + " 2>&1";
        dir.getChildFile ("take.commands").deleteFile();
        const int status = std::system (command.toRawUTF8());
        const int code = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        if (code == hostDied)
        {
            ++take.deaths;
            continue;
        }
        if (code != 0)
        {
            take.output = "the session failed (" + juce::String (code) + "):\n" + dir.getChildFile ("session.log").loadFileAsString()
                        + dir.getChildFile ("take.host.log").loadFileAsString() + dir.getChildFile ("take.timeline.log").loadFileAsString();
            return take;
        }
        const int deaths = take.deaths;
        // GREEL_KEEP_TAKES names a folder to keep each take's files in, to look into a failure.
        if (const char* keep = std::getenv ("GREEL_KEEP_TAKES"))
            std::system (("cp -r " + dir.getFullPathName().quoted() + " " + juce::String (keep).quoted()).toRawUTF8());
        take = readTake (dir);
        take.deaths = deaths;
        return take;
    }
    take.output = "jackd or jalv died in every take:\n" + dir.getChildFile ("take.host.log").loadFileAsString();
    return take;
}
