#include "processor/HostPosition.h"

#include <algorithm>
#include <cmath>

namespace greel
{
namespace
{
// Hosts measured to hand a plug-in the timeline position of its output rather than its input,
// with the formats measured; see docs/hosts.md. Another host joins after a measurement. A host
// is recognised by JUCE's host type, or by a part of its program's path for programs JUCE does
// not name (Ardour's headless session, ardour7-lua, runs /usr/lib/ardour7/luasession).
struct HostRule
{
    juce::PluginHostType::HostType type;
    const char* pathPart;
    PositionOf position;
};

constexpr HostRule hostRules[] = {
    // Ardour 7.3, VST3 and LV2: ppq and time are those of the block's output; MIDI regions are
    // read ahead by the plug-in's latency.
    { juce::PluginHostType::Ardour, "/ardour", PositionOf::output },
};

// What an LV2 host's time:Position may say and still be believed; beyond these a value is not a
// musical transport and changes nothing.
constexpr double maxBpm = 1000.0;
constexpr double maxMeter = 256.0; // beats in a bar, and the beat's note value
constexpr double maxQuarters = 1.0e12;

bool usable (std::optional<double> x) noexcept { return x.has_value() && std::isfinite (*x); }
} // namespace

PositionOf positionHandedOutByHost()
{
    const juce::PluginHostType host;
    const auto path = juce::PluginHostType::getHostPath();
    for (const auto& rule : hostRules)
        if (host.type == rule.type || path.containsIgnoreCase (rule.pathPart))
            return rule.position;
    return PositionOf::input;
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

void HostPosition::take (const TimePosition& m, const HostContext& host) noexcept
{
    if (usable (m.bpm) && *m.bpm > 0.0 && *m.bpm <= maxBpm)
        bpm = *m.bpm;
    if (usable (m.beatsPerBar) && *m.beatsPerBar > 0.0 && *m.beatsPerBar <= maxMeter)
        beatsPerBar = *m.beatsPerBar;
    if (usable (m.beatUnit) && *m.beatUnit >= 1.0 && *m.beatUnit <= maxMeter)
        beatUnit = *m.beatUnit;
    if (usable (m.speed))
        playing = *m.speed > 0.0;
    const double beatsPerSample = bpm.has_value() ? *bpm / 60.0 / sampleRate : 0.0;

    // The bar's start plus the beat in the bar: exact through any tempo map, as long as the meter
    // has not changed since bar 0 (hosts that send time:beat carry meter changes in it).
    const double quarters = 4.0 / beatUnit;
    // A beat in the bar may be sent in single precision: at the bar's end it may round up to it.
    std::optional<double> at;
    if (m.bar.has_value() || m.barBeat.has_value())
    {
        if (m.bar.has_value() && *m.bar >= 0 && usable (m.barBeat) && *m.barBeat >= 0.0 && *m.barBeat <= beatsPerBar + 1.0e-4)
            at = ((double) *m.bar * beatsPerBar + *m.barBeat) * quarters;
    }
    else if (m.beat.has_value())
    {
        if (usable (m.beat) && *m.beat >= 0.0)
            at = *m.beat * quarters;
    }
    else if (m.frame.has_value() && bpm.has_value())
    {
        at = (double) *m.frame * beatsPerSample; // exact only while the tempo has never changed
    }

    // Ardour counts in to the start of its timeline as a stopped transport at negative frames,
    // its bar and beat held at the start. For a host that hands out the output position, the
    // block whose input reaches the start is part of that count-in: taken as stopped, the
    // machine would hear of the start only the latency after the downbeat had to begin.
    if (host.kind == PositionOf::output && usable (m.speed) && *m.speed == 0.0 && m.frame.has_value()
        && *m.frame < 0 && *m.frame + messageBlock + host.latencySamples > 0 && bpm.has_value())
    {
        playing = true;
        at = (double) *m.frame * beatsPerSample;
    }

    // A message in the middle of a block tells where the transport is from there on.
    if (at.has_value() && playing)
        *at -= std::min (m.offset, messageBlock) * beatsPerSample;
    if (at.has_value() && std::abs (*at) <= maxQuarters)
        ppq = at;
}

void HostPosition::advance (int numSamples) noexcept
{
    if (playing && ppq.has_value() && bpm.has_value())
        *ppq += numSamples / sampleRate * *bpm / 60.0;
}

void HostPosition::reset() noexcept
{
    message.reset();
    playing = false;
    ppq.reset();
    bpm.reset();
    beatsPerBar = 4.0;
    beatUnit = 4.0;
}
} // namespace greel
