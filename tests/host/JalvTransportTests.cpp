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
#include <optional>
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

// Every kick within 8 samples of the master's quarter note (plus the latency) where the server
// neither reported an xrun nor skipped since the kick before, else within the slack the hosts
// were measured to need (JackTake::skipSlack); each quarter once between locates, none missing
// but where a skip took it.
TEST (JalvOnJackTransport, EveryKickLandsOnTheMastersQuarterNotes)
{
    const auto take = playInJalv (mapLines() + script, kickOnlyState(), period);
    ASSERT_TRUE (take.output.isEmpty()) << take.output;
    if (take.deaths > 0)
        std::printf ("jackd or jalv died in %d takes, run afresh\n", take.deaths);
    const hosttime::Timeline timeline (map, 48000.0);

    const auto locates = take.locates();
    auto stretch = [&] (int64_t sample) { return std::upper_bound (locates.begin(), locates.end(), sample) - locates.begin(); };

    std::set<std::pair<long, long>> quarters; // each quarter once between locates
    int onTime = 0, afterSkips = 0;
    const auto onsets = onsetsOf (take.left);
    long previous = 0;
    for (const long onset : onsets)
    {
        const auto frame = take.frameAt (onset);
        ASSERT_TRUE (frame.has_value()) << "a kick while the transport stood, at " << onset;
        const double at = (double) (*frame - latency);
        const double q = timeline.quarters (at);
        const double off = (q - std::round (q)) * timeline.samplesPerQuarter (at);
        const auto skipped = take.skipSlack (previous, onset, period);
        previous = onset;
        (skipped.has_value() ? afterSkips : onTime)++;
        EXPECT_LE (std::abs (off), (double) skipped.value_or (0) + 8.0) << "the kick at quarter " << q << (skipped.has_value() ? ", near a skip" : "");
        EXPECT_TRUE (quarters.insert ({ (long) stretch (onset), std::lround (q) }).second) << "quarter " << std::lround (q) << " twice";
    }
    std::printf ("%d kicks on time, %d after a skip; %zu xruns\n", onTime, afterSkips, take.xruns.size());

    // Each quarter note the recording heard rolling has its kick, but where a skip took it or
    // where it would start under the ring of the kick before (a locate can put two kicks that
    // close, and a kick sounds for 14 000 samples: the onsets are found after silence).
    auto underARing = [&] (double sample) {
        return std::any_of (onsets.begin(), onsets.end(), [&] (long o) { return o + 600.0 < sample && sample - o < 14000.0; });
    };
    int expected = 0;
    for (const auto& c : take.cycles)
    {
        if (! c.rolling)
            continue;
        const double start = (double) (c.frame - latency), first = timeline.quarters (start);
        for (long k = (long) std::ceil (first - 1.0e-9); (double) k < timeline.quarters (start + c.frames); ++k)
        {
            const double heard = (double) c.sample + ((double) k - first) * timeline.samplesPerQuarter (start);
            expected += quarters.count ({ (long) stretch (c.sample), k }) == 0 && ! take.skipSlack (c.sample - 24000, c.sample, period).has_value() && ! underARing (heard) ? 1 : 0;
        }
    }
    EXPECT_EQ (expected, 0) << "quarter notes without their kick";
}
