#include "tools/MachineRender.h"

#include "processor/PluginProcessor.h"

#include <algorithm>

namespace greel::cli
{
namespace
{
// However long a voice is set to ring, a render that waits for it stops this long after the end.
constexpr double longestRingSeconds = 60.0;
} // namespace

Rendered renderMachine (GreelAudioProcessor& machine, const RenderPlan& plan, const RenderSink& sink)
{
    machine.prepareToPlay (plan.rate, plan.block);
    const auto latency = (int64_t) machine.getLatencySamples();
    const bool stops = plan.after != RenderPlan::After::runsOn;
    int64_t fileEnd = plan.end + (plan.after == RenderPlan::After::ringsOut
                                      ? (int64_t) (longestRingSeconds * plan.rate)
                                      : plan.tail);

    juce::AudioBuffer<float> buffer (2, plan.block);
    juce::MidiBuffer midi;
    Rendered rendered;
    bool clockStopped = false;
    // Machine time: a hit due at sample s of the machine is heard at sample s of the file.
    for (int64_t played = 0; played - latency < fileEnd;)
    {
        int64_t count = plan.block;
        if (stops && played < plan.end)
            count = std::min (count, plan.end - played); // a block ends exactly where the beat does
        if (stops && played >= plan.end && ! clockStopped)
        {
            machine.apvts.getParameter ("run")->setValueNotifyingHost (0.0f);
            clockStopped = true;
        }
        if (plan.after == RenderPlan::After::ringsOut && clockStopped && ! machine.engine.anySounding())
            fileEnd = std::min (fileEnd, played); // all that is left is the limiter's delay

        buffer.setSize (2, (int) count, false, false, true);
        machine.processBlock (buffer, midi);
        for (int h = 0; h < machine.blockHitCount; ++h)
            rendered.hits += played + machine.blockHits[h].offset < plan.end ? 1 : 0;

        const auto from = std::max<int64_t> (played - latency, 0);
        const auto to = std::min (played + count - latency, fileEnd);
        played += count;
        if (to <= from)
            continue;
        const auto skip = (int) (from - (played - count - latency));
        if (! sink (from, buffer.getReadPointer (0, skip), buffer.getReadPointer (1, skip), (int) (to - from)))
        {
            rendered.stopped = true;
            break;
        }
    }
    return rendered;
}
} // namespace greel::cli
