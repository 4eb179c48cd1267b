// jalv 1.6.6 headless on a private JACK server (dummy driver, 48 kHz, 256-frame periods) whose
// transport the tests' own client masters with a tempo and meter map, and records what jalv
// plays. jalv does not compensate the plug-in's latency (72 samples at 48 kHz): each kick is heard
// that long after the master's quarter note.
#include "Onsets.h"
#include "JackTransportSession.h"
#include "KickOnlyState.h"
#include "tests/support/HostTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace
{
constexpr int period = 256;
constexpr int latency = 72;

// The master's map (bars from 1, tempo in the meter's beats) and its script: 4/4 from bar 1, a
// tempo change, two bars of 7/8 and one of 6/8 at 180 eighth notes a minute, back to 4/4, a stall
// of a process cycle that makes the server skip (an xrun), and a locate back into bar 2 while
// rolling. Each bar line falls on a whole quarter note both from the timeline's start and as the
// meter in force would count it from bar 1: the machine's quarter notes are the timeline's.
const std::vector<hosttime::Section> map { { 1, 120.0, 4.0, 4.0 }, { 2, 100.0, 4.0, 4.0 }, { 3, 180.0, 7.0, 8.0 },
                                           { 5, 180.0, 6.0, 8.0 }, { 6, 120.0, 4.0, 4.0 } };
const char* script = "at 0.3 start\nat 3.5 stall 20\nat 12.0 locate 2\nat 13.5 quit\n";

juce::String mapLines()
{
    juce::String lines;
    for (const auto& s : map)
        lines << "map " << s.bar << " " << s.bpm << " " << s.beatsPerBar << " " << s.beatUnit << "\n";
    return lines;
}
} // namespace

// Every kick within 8 samples of the master's quarter note (plus the latency), or within two
// periods near where the server reported an xrun or skipped its frame; each quarter once between
// locates, none missing but where a skip took it.
TEST (JalvOnJackTransport, EveryKickLandsOnTheMastersQuarterNotes)
{
    const auto take = playInJalv (mapLines() + script, kickOnlyState(), period);
    ASSERT_TRUE (take.output.isEmpty()) << take.output;
    if (take.deaths > 0)
        std::printf ("jackd or jalv died in %d takes, run afresh\n", take.deaths);
    const hosttime::Timeline timeline (map, 48000.0);

    // Where the server skipped: an xrun it reported (a while after it happened, now and then), or
    // a cycle whose frame did not follow on; where the transport was located.
    std::vector<int64_t> skips (take.xruns);
    std::vector<int64_t> locates;
    for (size_t c = 1; c < take.cycles.size(); ++c)
    {
        const auto& now = take.cycles[c];
        const auto& before = take.cycles[c - 1];
        const int64_t jump = now.frame - (before.rolling ? before.frame + before.frames : before.frame);
        if (jump != 0)
            (jump > 0 && jump <= 4 * period ? skips : locates).push_back (now.sample);
    }
    auto nearASkip = [&] (int64_t sample) {
        return std::any_of (skips.begin(), skips.end(), [&] (int64_t s) { return std::abs (sample - s) <= 4 * period; });
    };
    auto stretch = [&] (int64_t sample) { return std::upper_bound (locates.begin(), locates.end(), sample) - locates.begin(); };

    std::set<std::pair<long, long>> quarters; // each quarter once between locates
    int onTime = 0, afterSkips = 0;
    const auto onsets = onsetsOf (take.left);
    for (const long onset : onsets)
    {
        const auto frame = take.frameAt (onset);
        ASSERT_TRUE (frame.has_value()) << "a kick while the transport stood, at " << onset;
        const double at = (double) (*frame - latency);
        const double q = timeline.quarters (at);
        const double off = (q - std::round (q)) * timeline.samplesPerQuarter (at);
        const bool skipped = nearASkip (onset);
        (skipped ? afterSkips : onTime)++;
        EXPECT_LE (std::abs (off), skipped ? 2.0 * period + 8.0 : 8.0) << "the kick at quarter " << q << (skipped ? ", near a skip" : "");
        EXPECT_TRUE (quarters.insert ({ (long) stretch (onset), std::lround (q) }).second) << "quarter " << std::lround (q) << " twice";
    }
    std::printf ("%d kicks on time, %d after a skip; %zu xruns\n", onTime, afterSkips, take.xruns.size());

    // Each quarter note the recording heard rolling has its kick, but where a skip took it.
    int expected = 0;
    for (const auto& c : take.cycles)
        if (c.rolling)
            for (long k = (long) std::ceil (timeline.quarters ((double) (c.frame - latency)) - 1.0e-9);
                 timeline.quarters ((double) (c.frame - latency)) <= (double) k
                 && (double) k < timeline.quarters ((double) (c.frame + c.frames - latency)); ++k)
                expected += quarters.count ({ (long) stretch (c.sample), k }) == 0 && ! nearASkip (c.sample) ? 1 : 0;
    EXPECT_EQ (expected, 0) << "quarter notes without their kick";
}
