#include "processor/HostPosition.h"

#include <algorithm>
#include <cmath>

namespace greel
{
namespace
{
// Hosts measured to differ from the input position and LV2's time vocabulary, with the formats
// measured; see docs/hosts.md. Another host joins after a measurement. A host is recognised by
// JUCE's host type, or by a part of its program's path for programs JUCE does not name (Ardour's
// headless session, ardour7-lua, runs /usr/lib/ardour7/luasession).
struct HostRule
{
    juce::PluginHostType::HostType type; // UnknownHost: by the path alone
    const char* pathPart;
    PositionOf position;
    Lv2Dialect dialect;
};

constexpr HostRule hostRules[] = {
    // Ardour 7.3, VST3 and LV2: ppq and time are those of the block's output; MIDI regions are
    // read ahead by the plug-in's latency.
    { juce::PluginHostType::Ardour, "/ardour", PositionOf::output, Lv2Dialect::everyBlock },
    // Qtractor 0.9.31, LV2 only: the input position, in its own reading of the time keys.
    { juce::PluginHostType::UnknownHost, "/qtractor", PositionOf::input, Lv2Dialect::qtractor },
    // jalv 1.6.6 on JACK's transport: the input position, messages on change only.
    { juce::PluginHostType::UnknownHost, "/jalv", PositionOf::input, Lv2Dialect::transport },
};

const HostRule* runningHost()
{
    const juce::PluginHostType host;
    const auto path = juce::PluginHostType::getHostPath();
    for (const auto& rule : hostRules)
        if ((rule.type != juce::PluginHostType::UnknownHost && host.type == rule.type) || path.containsIgnoreCase (rule.pathPart))
            return &rule;
    return nullptr;
}

// What an LV2 host's time:Position may say and still be believed; beyond these a value is not a
// musical transport and changes nothing.
constexpr double maxBpm = 1000.0;
constexpr double maxMeter = 256.0; // beats in a bar, and the beat's note value
constexpr double maxQuarters = 1.0e12;
constexpr double ticksPerBeat = 1920.0; // what JACK's timebase masters round the beat to
constexpr double agree = 1.0e-6;        // quarter notes: two positions this close are the same

bool usable (std::optional<double> x) noexcept { return x.has_value() && std::isfinite (*x); }
} // namespace

PositionOf positionHandedOutByHost()
{
    const auto* rule = runningHost();
    return rule != nullptr ? rule->position : PositionOf::input;
}

Lv2Dialect lv2DialectOfHost()
{
    const auto* rule = runningHost();
    return rule != nullptr ? rule->dialect : Lv2Dialect::vocabulary;
}

double inputLead (PositionOf kind, int latencySamples, double samplesPerBeat) noexcept
{
    return kind == PositionOf::output ? latencySamples / samplesPerBeat : 0.0;
}

void HostPosition::receive (const std::optional<TimePosition>& received, int numSamples) noexcept
{
    message = received;
    messageBlock = numSamples;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPosition::read (juce::AudioPlayHead* head,
                                                                      const HostContext& host) noexcept
{
    if (! host.lv2)
        return head != nullptr ? head->getPosition() : juce::nullopt;

    sampleRate = host.sampleRate;
    if (message.has_value())
        take (*message, host);
    message.reset();

    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (playing);
    if (ppq.has_value())
        info.setPpqPosition (*ppq);
    if (bpm.has_value())
        info.setBpm (*bpm);
    return info;
}

std::optional<HostPosition::Told> HostPosition::told (const TimePosition& m, Lv2Dialect dialect) const noexcept
{
    const double quarters = 4.0 / beatUnit; // in a beat of the meter
    std::optional<Told> t;
    if (dialect == Lv2Dialect::qtractor)
    {
        // The beat in the bar counts from 1; the bar's start comes from the bar and the meter.
        if (m.bar.has_value() && *m.bar >= 0 && usable (m.beat) && *m.beat >= 1.0 && *m.beat < beatsPerBar + 1.0)
        {
            const double lo = ((double) *m.bar * beatsPerBar + std::floor (*m.beat) - 1.0) * quarters;
            t = Told { lo, lo + quarters, true };
        }
        return t;
    }
    // The bar's start plus the beat in the bar: exact through any tempo map, as long as the meter
    // has not changed since bar 0 (hosts that send time:beat carry meter changes in it). A beat
    // in the bar may be sent in single precision: at the bar's end it may round up to it.
    if (m.bar.has_value() || m.barBeat.has_value())
    {
        if (m.bar.has_value() && *m.bar >= 0 && usable (m.barBeat) && *m.barBeat >= 0.0 && *m.barBeat <= beatsPerBar + 1.0e-4)
        {
            const double lo = ((double) *m.bar * beatsPerBar + *m.barBeat) * quarters;
            // A timebase master rounds the beat down to its tick; other hosts' are taken as exact.
            const double tick = dialect == Lv2Dialect::transport ? quarters / ticksPerBeat : 0.0;
            t = Told { lo, lo + tick, *m.barBeat == std::floor (*m.barBeat) };
        }
    }
    else if (usable (m.beat) && *m.beat >= 0.0)
    {
        t = Told { *m.beat * quarters, *m.beat * quarters, false };
    }
    return t;
}

void HostPosition::take (const TimePosition& m, const HostContext& host) noexcept
{
    const double before = bpm.has_value() ? *bpm / 60.0 / sampleRate : 0.0;
    if (usable (m.beatsPerBar) && *m.beatsPerBar > 0.0 && *m.beatsPerBar <= maxMeter)
        beatsPerBar = *m.beatsPerBar;
    if (usable (m.beatUnit) && *m.beatUnit >= 1.0 && *m.beatUnit <= maxMeter)
        beatUnit = *m.beatUnit;
    // LV2's tempo counts the meter's beats (120 in 7/8 is 60 quarter notes a minute); Ardour's,
    // measured in 4/4 only, is kept as quarter notes.
    if (usable (m.bpm) && *m.bpm > 0.0 && *m.bpm <= maxBpm)
        bpm = host.dialect == Lv2Dialect::everyBlock ? *m.bpm : *m.bpm * 4.0 / beatUnit;
    if (usable (m.speed))
        playing = *m.speed > 0.0;
    const double beatsPerSample = bpm.has_value() ? *bpm / 60.0 / sampleRate : 0.0;
    const int offset = playing ? std::min (m.offset, messageBlock) : 0;

    auto t = told (m, host.dialect);
    if (t.has_value() && std::max (std::abs (t->lo), std::abs (t->hi)) > maxQuarters)
        t.reset();
    // A message in the middle of a block tells where the transport is from there on.
    if (t.has_value())
    {
        t->lo -= offset * beatsPerSample;
        t->hi -= offset * beatsPerSample;
    }
    std::optional<int64_t> blockFrame;
    if (m.frame.has_value())
        blockFrame = *m.frame - offset;

    std::optional<double> at;
    if (host.dialect == Lv2Dialect::everyBlock)
    {
        if (t.has_value())
            at = t->lo;
        else if (! m.bar.has_value() && ! m.barBeat.has_value() && ! m.beat.has_value() && blockFrame.has_value() && bpm.has_value())
            at = (double) *blockFrame * beatsPerSample; // exact only while the tempo has never changed
    }
    else
    {
        at = place (t, blockFrame, before, beatsPerSample);
    }

    // Ardour counts in to the start of its timeline as a stopped transport at negative frames,
    // its bar and beat held at the start. For a host that hands out the output position, the
    // block whose input reaches the start is part of that count-in: taken as stopped, the
    // machine would hear of the start only the latency after the downbeat had to begin.
    if (host.kind == PositionOf::output && usable (m.speed) && *m.speed == 0.0 && m.frame.has_value()
        && *m.frame < 0 && *m.frame + messageBlock + host.latencySamples > 0 && bpm.has_value())
    {
        playing = true;
        at = (double) (*m.frame - std::min (m.offset, messageBlock)) * beatsPerSample;
    }

    if (blockFrame.has_value())
        frame = blockFrame;
    if (at.has_value() && std::isfinite (*at) && std::abs (*at) <= maxQuarters)
        ppq = at;
}

// Where a rolling host's block starts, from what the message can be trusted for, best first:
// where the last position ran on to, by the frames that passed (at the last tempo, or, where the
// tempo changed on the beat before, at the old tempo up to that beat); the frame at the tempo if
// that has never changed; the message's own beat.
std::optional<double> HostPosition::place (const std::optional<Told>& t, std::optional<int64_t> blockFrame,
                                           double before, double now) const noexcept
{
    auto within = [&] (double x, double slack) { return ! t.has_value() || (x >= t->lo - slack && x <= t->hi + slack); };
    const bool tempoChanged = std::abs (before - now) > 1.0e-12;
    if (ppq.has_value())
    {
        const int64_t jump = blockFrame.has_value() && frame.has_value() ? *blockFrame - *frame : 0;
        const double ran = *ppq + (double) jump * before;
        if (within (ran, agree))
            return ran;
        if (tempoChanged && before > 0.0 && t.has_value())
        {
            const double quarters = 4.0 / beatUnit;
            const double beat = std::floor (t->lo / quarters + agree) * quarters;
            if (ran >= beat - agree)
            {
                const double onTheBeat = beat + (ran - beat) * now / before;
                if (within (onTheBeat, agree))
                    return onTheBeat;
            }
        }
        // A skip of the frame forward at the same tempo is an xrun, not a move of the transport,
        // when it is shorter than half a second (seen: up to 12 periods on a loaded machine) or
        // the message still tells where the position was before it: a timebase master's bar and
        // beat then lag the frame by the skip, and may still be those of the meter before a
        // change. Otherwise a position that contradicts the frame by less than a block is the
        // host's rounding.
        const bool xrun = jump > 0 && ((double) jump <= sampleRate / 2.0 || within (*ppq, (double) messageBlock * before + agree));
        if (! tempoChanged && (xrun || within (ran, (double) messageBlock * now + agree)))
            return ran;
    }
    if (blockFrame.has_value() && now > 0.0 && within ((double) *blockFrame * now, agree))
        return (double) *blockFrame * now;
    if (! t.has_value())
        return ppq;
    // Within a tick of the host's rounding the middle is never more than half a tick off; a
    // whole beat, where a locate or a tempo change lands, is taken as it is.
    return t->onABeat ? t->lo : (t->lo + t->hi) / 2.0;
}

void HostPosition::advance (int numSamples) noexcept
{
    if (! playing)
        return;
    if (ppq.has_value() && bpm.has_value())
        *ppq += numSamples / sampleRate * *bpm / 60.0;
    if (frame.has_value())
        *frame += numSamples;
}

void HostPosition::reset() noexcept
{
    message.reset();
    playing = false;
    ppq.reset();
    bpm.reset();
    frame.reset();
    beatsPerBar = 4.0;
    beatUnit = 4.0;
}
} // namespace greel
