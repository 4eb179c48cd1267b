#include "processor/HostPosition.h"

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

// An LV2 time:Position without time:beat: JUCE 7.0.5's wrapper keeps the frame, the bar and the
// time signature (not time:barBeat). Returns the quarter notes they give, if any.
juce::Optional<double> derivedQuarterNotes (const juce::AudioPlayHead::PositionInfo& info, double sampleRate)
{
    const auto bpm = info.getBpm();
    if (const auto frame = info.getTimeInSamples(); frame.hasValue() && bpm.hasValue())
        return (double) *frame / sampleRate * *bpm / 60.0;
    if (const auto bar = info.getBarCount(); bar.hasValue())
    {
        const auto sig = info.getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature {});
        if (sig.numerator > 0 && sig.denominator > 0)
            return (double) *bar * sig.numerator * 4.0 / sig.denominator;
    }
    return {};
}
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

double inputQuarterNotes (double ppq, PositionOf kind, int latencySamples, double samplesPerBeat) noexcept
{
    return kind == PositionOf::output ? ppq + latencySamples / samplesPerBeat : ppq;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPosition::read (juce::AudioPlayHead* head, bool lv2,
                                                                      double rate) noexcept
{
    sampleRate = rate;
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (head != nullptr)
        position = head->getPosition();
    if (! lv2)
        return position;

    // LV2 hosts send a time:Position only when the transport changes (start, stop, locate,
    // tempo); JUCE's wrapper forgets it after that block, so the last one is carried forward.
    if (! position.hasValue())
        return last;
    if (! position->getPpqPosition().hasValue())
        position->setPpqPosition (derivedQuarterNotes (*position, rate));
    last = position;
    return position;
}

void HostPosition::advance (int numSamples) noexcept
{
    if (! last.hasValue() || ! last->getIsPlaying())
        return;
    const auto ppq = last->getPpqPosition();
    const auto bpm = last->getBpm();
    if (ppq.hasValue() && bpm.hasValue())
        last->setPpqPosition (*ppq + numSamples / sampleRate * *bpm / 60.0);
    if (const auto frame = last->getTimeInSamples(); frame.hasValue())
        last->setTimeInSamples (*frame + numSamples);
}

void HostPosition::reset() noexcept
{
    last = juce::nullopt;
}
} // namespace greel
