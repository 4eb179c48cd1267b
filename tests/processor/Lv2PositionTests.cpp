// The LV2 build's position: each block's time:Position, read from the atom input as the LV2 entry
// reads it and handed to the machine before the block.
#include "Lv2Rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using lv2test::Field;
using lv2test::Type;
using lv2rig::blockSize;
using lv2rig::hostRate;
using lv2rig::Lv2Rig;

// A host's timeline: it rolls at a tempo that may change at any sample and sends Ardour's
// time:Position at the start of every block. Its quarter notes are its tempo integrated sample by
// sample, worked independently of the machine.
struct RollingHost
{
    std::function<double (double sample)> bpmAt;
    double sample = 0.0, quarters = 0.0;
    std::vector<double> quarterSamples { 0.0 }; // where each of its quarter notes fell

    std::vector<Field> position() const
    {
        const auto bar = (int64_t) std::floor (quarters / 4.0);
        return lv2test::ardourPosition ((int64_t) sample, 1.0, bar, quarters - 4.0 * (double) bar, bpmAt (sample));
    }

    void roll (int samples)
    {
        for (int i = 0; i < samples; ++i, sample += 1.0)
        {
            const double next = quarters + bpmAt (sample) / 60.0 / hostRate;
            if (std::floor (next) > std::floor (quarters))
                quarterSamples.push_back (sample + (std::floor (next) - quarters) / (next - quarters));
            quarters = next;
        }
    }
};

void expectOnTheHostsQuarters (const std::vector<long>& heard, const std::vector<double>& quarters, double tolerance)
{
    ASSERT_GE (heard.size(), quarters.size() - 1);
    ASSERT_LE (heard.size(), quarters.size());
    for (size_t k = 0; k + 1 < quarters.size(); ++k)
        EXPECT_LE (std::abs ((double) heard[k] - quarters[k]), tolerance) << "quarter " << k;
}
} // namespace

// Ardour's kind of time:Position, sent once: bar and beat in the bar, no time:beat. The next
// quarter note comes exactly when the host's beat does, in any meter.
TEST (Lv2Position, BarAndBeatInTheBarPutTheNextQuarterOnItsBeat)
{
    struct Case { int64_t bar; double barBeat; double beatsPerBar; int beatUnit; double quarters; };
    // Quarter notes from the timeline's start, worked by hand: bar x beats per bar plus the beat,
    // in beats of the beat unit.
    for (const auto c : { Case { 2, 1.3, 4.0, 4, 9.3 }, Case { 3, 2.5, 3.0, 4, 11.5 }, Case { 1, 4.5, 6.0, 8, 5.25 } })
    {
        Lv2Rig rig;
        rig.block (lv2test::ardourPosition (0, 1.0, c.bar, c.barBeat, 120.0, c.beatsPerBar, c.beatUnit));
        for (int b = 0; b < 150; ++b)
            rig.block ({});
        const auto onsets = rig.onsets();
        ASSERT_GE (onsets.size(), 3u);
        const double toNext = std::ceil (c.quarters) - c.quarters;
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ (onsets[k], std::lround ((toNext + (double) k) * 24000.0)) << c.quarters << " quarter " << k;
    }
}

// A host whose tempo changes sends the new position every block: the machine's quarters stay on
// the host's, where a position derived from the frame and the tempo would drift after the change.
TEST (Lv2Position, TempoChangesKeepEveryQuarterOnTheHostsBeat)
{
    const double barLine = 8.0 * 24000.0, insideABar = 9.5 * 24000.0;
    struct Case { const char* what; std::function<double (double)> bpm; };
    const Case cases[] = {
        { "120 to 100 at a bar line", [=] (double s) { return s < barLine ? 120.0 : 100.0; } },
        { "120 to 90 inside a bar", [=] (double s) { return s < insideABar ? 120.0 : 90.0; } },
        { "a ramp from 120 to 80 over a bar, block by block",
          [=] (double s) { const double blockStart = std::floor (s / blockSize) * blockSize;
                           return 120.0 - 40.0 * std::clamp ((blockStart - barLine) / (2.0 * hostRate), 0.0, 1.0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Lv2Rig rig;
        RollingHost host { c.bpm };
        while (host.sample < 8.0 * hostRate)
        {
            rig.block (host.position());
            host.roll (blockSize);
        }
        expectOnTheHostsQuarters (rig.onsets(), host.quarterSamples, 1.0);
    }
}

// Ardour's count-in to the timeline's start, as measured: two blocks at negative frames, called
// stopped with the bar and beat held at 0, whose lengths add up to its block. For a host that hands
// out the output position the last of them starts the downbeat, which is heard at frame 0; for
// any other host a stopped block is stopped, and the downbeat starts with the rolling one.
TEST (Lv2Position, CountInToTheStartPlaysTheDownbeatOnIt)
{
    for (const auto kind : { greel::PositionOf::output, greel::PositionOf::input })
    {
        Lv2Rig rig (kind);
        const int latency = rig.machine.getLatencySamples();
        ASSERT_EQ (latency, 72);
        for (int b = 0; b < 4; ++b)
            rig.block (lv2test::ardourPosition (0, 0.0, 0, 0.0, 120.0), 1024);
        const long start = (long) rig.left.size() + 1024; // frame 0 at the host's output
        rig.block (lv2test::ardourPosition (-1024, 0.0, 0, 0.0, 120.0), 1024 - latency);
        rig.block (lv2test::ardourPosition (-latency, 0.0, 0, 0.0, 120.0), latency);
        for (int64_t frame = 0; frame < 30000; frame += 1024)
            rig.block (lv2test::ardourPosition (frame, 1.0, 0, frame / 24000.0, 120.0), 1024);

        const auto heard = rig.heard();
        ASSERT_GE (heard.size(), 2u);
        const long late = kind == greel::PositionOf::output ? 0 : latency;
        EXPECT_EQ (heard[0], start + late);
        EXPECT_EQ (heard[1], start + 24000 + late);
    }
}

// A host's atoms are outside input. A message the machine cannot trust, in the middle of steady
// playing, changes nothing it cannot be trusted for: the quarters come exactly as without it.
TEST (Lv2Position, UntrustworthyMessagesChangeNothingTheyCannotBeTrustedFor)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    auto steady = [] (double s) {
        const double q = s / 24000.0;
        const auto bar = (int64_t) std::floor (q / 4.0);
        return lv2test::ardourPosition ((int64_t) s, 1.0, bar, q - 4.0 * (double) bar, 120.0);
    };
    auto with = [] (std::vector<Field> fields, const char* key, Type type, double value) {
        for (auto& f : fields)
            if (std::string (f.key) == key)
                f = { key, type, value };
        return fields;
    };
    struct Case { const char* what; std::function<std::vector<std::pair<int, std::vector<Field>>> (double)> messages; };
    auto one = [] (std::vector<Field> f) { return std::vector<std::pair<int, std::vector<Field>>> { { 0, std::move (f) } }; };
    const Case cases[] = {
        { "no keys at all", [&] (double) { return one ({}); } },
        { "tempo NaN", [&] (double s) { return one (with (steady (s), LV2_TIME__beatsPerMinute, Type::Double, nan)); } },
        { "tempo infinite", [&] (double s) { return one (with (steady (s), LV2_TIME__beatsPerMinute, Type::Double, inf)); } },
        { "tempo zero", [&] (double s) { return one (with (steady (s), LV2_TIME__beatsPerMinute, Type::Float, 0.0)); } },
        { "tempo negative", [&] (double s) { return one (with (steady (s), LV2_TIME__beatsPerMinute, Type::Float, -120.0)); } },
        { "tempo 1e9", [&] (double s) { return one (with (steady (s), LV2_TIME__beatsPerMinute, Type::Double, 1.0e9)); } },
        { "tempo as a string", [&] (double s) { return one (with (steady (s), LV2_TIME__beatsPerMinute, Type::String, 0.0)); } },
        { "beat in the bar NaN", [&] (double s) { return one (with (steady (s), LV2_TIME__barBeat, Type::Double, nan)); } },
        { "beat in the bar past the bar's end", [&] (double s) { return one (with (steady (s), LV2_TIME__barBeat, Type::Float, 4.5)); } },
        { "beat in the bar negative", [&] (double s) { return one (with (steady (s), LV2_TIME__barBeat, Type::Float, -0.5)); } },
        { "bar negative", [&] (double s) { return one (with (steady (s), LV2_TIME__bar, Type::Long, -3.0)); } },
        { "bar 1e15", [&] (double s) { return one (with (steady (s), LV2_TIME__bar, Type::Long, 1.0e15)); } },
        { "bar as a float", [&] (double s) { return one (with (steady (s), LV2_TIME__bar, Type::Float, 2.5)); } },
        { "beat unit zero", [&] (double s) { return one (with (steady (s), LV2_TIME__beatUnit, Type::Int, 0.0)); } },
        { "beats per bar NaN", [&] (double s) { return one (with (steady (s), LV2_TIME__beatsPerBar, Type::Double, nan)); } },
        { "speed NaN", [&] (double s) { return one (with (steady (s), LV2_TIME__speed, Type::Double, nan)); } },
        { "a flood of 300 in one block", [&] (double s) {
              std::vector<std::pair<int, std::vector<Field>>> flood;
              for (int i = 0; i < 300; ++i)
                  flood.push_back ({ 0, steady (s) });
              return flood; } },
    };

    const double until = 3.0 * hostRate, from = 1.1 * hostRate, to = 2.2 * hostRate;
    Lv2Rig clean;
    for (double s = 0.0; s < until; s += blockSize)
        clean.block (steady (s));
    ASSERT_EQ (clean.onsets().size(), 6u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Lv2Rig rig;
        for (double s = 0.0; s < until; s += blockSize)
        {
            if (s >= from && s < to)
                rig.blockOf (c.messages (s));
            else
                rig.block (steady (s));
        }
        EXPECT_EQ (rig.onsets(), clean.onsets());
        EXPECT_EQ (rig.machine.hitLogCount.load(), clean.machine.hitLogCount.load());
    }
}
