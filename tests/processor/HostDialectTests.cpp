// How each LV2 host fills time:Position, replayed into the LV2 build: messages recorded in real
// hosts (tests/host/recordings) and forged ones for what the recordings do not cover. The machine
// plays a rim shot on every quarter note; each must come on a quarter note of the host's own map.
#include "Lv2Rig.h"
#include "RecordedHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
struct Onset
{
    double quarters;          // where the host's map puts the frame the hit was played at
    double samplesPerQuarter; // there
    int run;                  // stretch of the host's transport without a jump of its frame
};

// Replays a recording block by block and places each hit on the host's timeline by the frame of
// its block. The host's frame is the last message's, run on by the blocks since; for a host that
// tells of a jump only some blocks late (Qtractor: a locate), the blocks before it have no known
// frame.
std::vector<Onset> replay (const recorded::Recording& recording, greel::Lv2Dialect dialect, int toldLate)
{
    lv2rig::Lv2Rig rig (greel::PositionOf::input, dialect);
    const hosttime::Timeline timeline (recording.map, lv2rig::hostRate);
    struct Played
    {
        long start;
        std::optional<int64_t> frame;
        bool rolling;
        int run;
    };
    std::vector<Played> played;
    std::optional<int64_t> frame;
    bool rolling = false;
    int run = 0;
    for (const auto& b : recording.blocks)
    {
        if (b.frame.has_value())
        {
            const int64_t told = *b.frame - b.offset;
            if (frame.has_value() && told != *frame)
            {
                ++run;
                for (size_t k = played.size(); k > 0 && k + (size_t) toldLate > played.size(); --k)
                    played[k - 1].frame.reset();
            }
            frame = told;
        }
        if (b.speed.has_value())
            rolling = *b.speed > 0.0;
        played.push_back ({ (long) rig.left.size(), frame, rolling, run });
        if (b.hasMessage)
            rig.blockOf ({ { b.offset, b.message } }, b.samples);
        else
            rig.blockOf ({}, b.samples);
        if (rolling && frame.has_value())
            *frame += b.samples;
    }

    std::vector<Onset> onsets;
    for (const long o : rig.onsets())
    {
        const auto& p = *std::prev (std::upper_bound (played.begin(), played.end(), o, [] (long s, const Played& x) { return s < x.start; }));
        if (p.rolling && p.frame.has_value())
        {
            const double f = (double) (*p.frame + (o - p.start));
            onsets.push_back ({ timeline.quarters (f), timeline.samplesPerQuarter (f), p.run });
        }
    }
    return onsets;
}

// Every hit within `tolerance` samples of a quarter note of the host's, and within a stretch
// without a jump, one hit on each quarter: none lost, none doubled, none at twice the speed.
void expectOnTheHostsQuarters (const std::vector<Onset>& onsets, size_t hits, double tolerance)
{
    EXPECT_EQ (onsets.size(), hits);
    for (size_t k = 0; k < onsets.size(); ++k)
    {
        const auto& o = onsets[k];
        EXPECT_LE (std::abs (o.quarters - std::round (o.quarters)) * o.samplesPerQuarter, tolerance)
            << "hit " << k << " at the host's quarter " << o.quarters;
        if (k > 0 && onsets[k - 1].run == o.run)
            EXPECT_EQ (std::lround (o.quarters) - std::lround (onsets[k - 1].quarters), 1) << "hit " << k << " at the host's quarter " << o.quarters;
    }
}
} // namespace

// jalv on JACK's transport with a timebase master: a start from bar 1, 120 then 100 bpm, 7/8 and
// 6/8 at 120 eighth notes a minute, locates while rolling, and the xruns of a loaded machine,
// after which the master's bar and beat lag its frame by the skip. Joining a transport already
// rolling, the frame does better than the beat the master rounds down to 1/1920. Qtractor tells
// the beat in the bar only, on each new beat, in keys of its own.
TEST (RecordedHosts, EveryHitComesOnAQuarterNoteOfTheHostsMap)
{
    // The hits: the host's quarter notes within its rolling blocks, counted from the recording.
    struct Case { const char* file; greel::Lv2Dialect dialect; int toldLate; size_t hits; double tolerance; };
    const Case cases[] = {
        { "jalv-transport-map.txt", greel::Lv2Dialect::transport, 0, 39, 8.0 },
        { "jalv-join-rolling.txt", greel::Lv2Dialect::transport, 0, 2, 1.0 },
        { "qtractor-120-4-4.txt", greel::Lv2Dialect::qtractor, 2, 16, 1.0 },
        { "qtractor-100-3-4.txt", greel::Lv2Dialect::qtractor, 2, 12, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        expectOnTheHostsQuarters (replay (recorded::read (c.file), c.dialect, c.toldLate), c.hits, c.tolerance);
    }
}

// LV2's tempo counts the meter's beats: 120 in 6/8 is 60 quarter notes a minute. Ardour's, measured
// in 4/4 only, is taken as quarter notes. A bar's length comes from the meter: the hits follow the
// quarter notes from the bar and beat the host names.
TEST (HostDialects, TheTempoCountsTheMetersBeats)
{
    // The host starts rolling at the second bar's second beat (bar 1, beat 1 from 0; Qtractor's
    // beat 2 from 1), (beats per bar + 1) x 4 / beat unit quarter notes from its start, at the
    // frame a steady tempo puts there. Quarter notes last 60 / (bpm x 4 / beat unit) s at 48 kHz.
    struct Case { double bpm; int beatsPerBar; int beatUnit; greel::Lv2Dialect dialect; long samplesPerQuarter; long firstHit; };
    const Case cases[] = {
        { 120.0, 3, 4, greel::Lv2Dialect::transport, 24000, 0 },       // at quarter 4
        { 120.0, 6, 8, greel::Lv2Dialect::transport, 48000, 24000 },   // at 3.5: half a quarter to 4
        { 120.0, 7, 8, greel::Lv2Dialect::transport, 48000, 0 },       // at 4
        { 100.0, 5, 4, greel::Lv2Dialect::transport, 28800, 0 },       // at 6
        { 180.0, 12, 8, greel::Lv2Dialect::transport, 32000, 16000 },  // at 6.5, 90 quarters a minute
        { 120.0, 6, 8, greel::Lv2Dialect::everyBlock, 24000, 12000 },  // Ardour: at 3.5, 120 quarters a minute
        { 120.0, 3, 4, greel::Lv2Dialect::qtractor, 24000, 0 },        // at 4
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bpm << " bpm in " << c.beatsPerBar << "/" << c.beatUnit << ", dialect " << (int) c.dialect);
        lv2rig::Lv2Rig rig (greel::PositionOf::input, c.dialect);
        const double quarters = (c.beatsPerBar + 1) * 4.0 / c.beatUnit;
        const auto frame = (double) std::lround (quarters * (double) c.samplesPerQuarter);
        using lv2test::Type;
        std::vector<lv2test::Field> message {
            { LV2_TIME__frame, Type::Long, frame }, { LV2_TIME__speed, Type::Float, 1.0 }, { LV2_TIME__bar, Type::Long, 1.0 },
            { LV2_TIME__beatUnit, Type::Int, (double) c.beatUnit }, { LV2_TIME__beatsPerBar, Type::Float, (double) c.beatsPerBar },
            { LV2_TIME__beatsPerMinute, Type::Float, c.bpm } };
        if (c.dialect == greel::Lv2Dialect::qtractor)
        {
            message.push_back ({ LV2_TIME__beat, Type::Double, 2.0 });
            message.push_back ({ LV2_TIME__barBeat, Type::Float, (double) c.beatsPerBar });
        }
        else
        {
            message.push_back ({ LV2_TIME__barBeat, Type::Float, 1.0 });
        }
        rig.block (message);
        while ((long) rig.left.size() < c.firstHit + 3 * c.samplesPerQuarter)
            rig.block ({});
        const auto onsets = rig.onsets();
        ASSERT_GE (onsets.size(), 3u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (onsets[k], c.firstHit + (long) k * c.samplesPerQuarter) << "quarter " << k;
    }
}

// After an xrun a JACK timebase master hands out the bar and beat of the frame the transport would
// have been at without the skip (measured: the skip behind), and jalv then tells nothing more. The
// frame is right: the hits go on from it, however long the skip. The hit the skip passed over
// comes at once while the skip is within the step clock's 0.05 beat (1200 frames at 120 bpm); a
// longer skip is a jump of the clock, and the hit goes with the frames skipped.
TEST (HostDialects, AfterAnXrunTheFrameIsTrustedOverAStaleBeat)
{
    using lv2test::Type;
    auto position = [] (double frame, double barBeat) {
        return std::vector<lv2test::Field> { { LV2_TIME__frame, Type::Long, frame }, { LV2_TIME__speed, Type::Float, 1.0 },
                                             { LV2_TIME__bar, Type::Long, 0.0 }, { LV2_TIME__barBeat, Type::Float, barBeat },
                                             { LV2_TIME__beatUnit, Type::Int, 4.0 }, { LV2_TIME__beatsPerBar, Type::Float, 4.0 },
                                             { LV2_TIME__beatsPerMinute, Type::Float, 120.0 } };
    };
    for (const int skip : { 480, 2400, 9600 })
    {
        SCOPED_TRACE (testing::Message() << "a skip of " << skip << " frames");
        lv2rig::Lv2Rig rig (greel::PositionOf::input, greel::Lv2Dialect::transport);
        rig.block (position (0.0, 0.0));
        while (rig.left.size() < 48000)
            rig.block ({});
        // Frame 48000 + skip, the beat of frame 48000 (quarter 2).
        rig.block (position (48000.0 + skip, 2.0));
        while (rig.left.size() < 120000)
            rig.block ({});
        // Quarter n at frame 24000 n, at output sample 24000 n - skip after the skip; quarter 2,
        // passed over, at once at the skip's block (output sample 48000) or not at all.
        std::vector<long> expected { 0, 24000, 72000 - skip, 96000 - skip };
        if (skip <= 1200)
            expected.insert (expected.begin() + 2, 48000);
        auto onsets = rig.onsets();
        onsets.resize (std::min (onsets.size(), expected.size()));
        EXPECT_EQ (onsets, expected);
    }
}
