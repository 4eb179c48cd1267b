#include "pattern/Meter.h"
#include "pattern/StepEffects.h"
#include "pattern/StepHit.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

// Asks the same step decision as block processing, so the file holds exactly what plays.
juce::MidiFile GreelAudioProcessor::makeMidiFile (int bars) const
{
    constexpr double ticksPerBeat = 960.0;
    const int rate = std::clamp ((int) rateParam->load(), 0, 4);
    const double stepBeats = greel::rateBeats[rate];
    const int length = std::clamp ((int) lengthParam->load(), 4, 16);
    // A host draws its bar lines from this event: a bar of 14 sixteenths must read as 7/8.
    const auto meter = greel::barMeter (length, rate);
    const double swing = swingParam->load();
    const float greels = growParam->load();
    const double tempo = std::max ((double) shownTempo.load(), 20.0);
    bool soloActive = false;
    for (auto* solo : soloParams)
        soloActive = soloActive || solo->load() > 0.5f;

    juce::MidiMessageSequence sequence;
    sequence.addEvent (juce::MidiMessage::tempoMetaEvent ((int) (60000000.0 / tempo)), 0.0);
    sequence.addEvent (juce::MidiMessage::timeSignatureMetaEvent (meter.numerator, meter.denominator), 0.0);
    sequence.addEvent (juce::MidiMessage::textMetaEvent (3, "Greel"), 0.0);

    const double noteTicks = std::max (ticksPerBeat * stepBeats * 0.5, 60.0);
    const long steps = (long) std::max (bars, 0) * length;
    for (long s = 0; s < steps; ++s)
    {
        const double stepTicks = ((double) s * stepBeats + ((s & 1) != 0 ? swing * 0.4 * stepBeats : 0.0)) * ticksPerBeat;
        const int position = (int) (s % length);
        const int bar = (int) (s / length);
        for (int t = 0; t < 8; ++t)
        {
            if (muteParams[t]->load() > 0.5f || (soloActive && ! (soloParams[t]->load() > 0.5f)))
                continue;
            const auto hit = greel::stepHit (pattern, t, s, length, greels);
            if (hit.velocity <= 0.0f)
                continue;
            const auto& effect = greel::stepEffect (hit.grown ? 0 : pattern.effect (t, position));
            const double shiftTicks = hit.grown ? greel::grownShift (t, position, bar) * stepBeats * ticksPerBeat : 0.0;
            for (int k = 0; k < effect.count; ++k)
            {
                const auto& sub = effect.hits[k];
                const int velocity = std::clamp ((int) std::round (sub.velocity * hit.velocity * 127.0f), 1, 127);
                const double on = std::max (0.0, sub.offset * stepBeats * ticksPerBeat + (shiftTicks + stepTicks));
                sequence.addEvent (juce::MidiMessage::noteOn (1, 36 + t, (juce::uint8) velocity), on);
                sequence.addEvent (juce::MidiMessage::noteOff (1, 36 + t, (juce::uint8) 0),
                                   on + std::max (sub.decay * noteTicks, 30.0));
            }
        }
    }

    sequence.updateMatchedPairs();
    // A host sizes the imported region by the track's end: it must close the last bar, not the
    // last note-off, or the loop falls short and drifts. A late roll or flam may run past it.
    const double barsEnd = (double) steps * stepBeats * ticksPerBeat;
    sequence.addEvent (juce::MidiMessage::endOfTrack(), std::max (barsEnd, sequence.getEndTime()));
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (sequence);
    return file;
}
