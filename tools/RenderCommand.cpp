#include "pattern/StepEffects.h"
#include "processor/PluginProcessor.h"
#include "tools/Args.h"
#include "tools/Commands.h"
#include "tools/MachineOptions.h"
#include "tools/WavFile.h"

#include <cmath>
#include <cstdio>

namespace greel::cli
{
int renderCommand (int argc, char** argv)
{
    Args args (argc, argv, 2, {});
    if (! args.has ("out"))
        return usageError ("render needs --out FILE.wav");
    const double rate = args.number ("rate", 44100.0);
    const long block = args.integer ("block", 512);
    const long bars = args.integer ("bars", 4);
    const double seconds = args.number ("seconds", 0.0);
    if (! args.error().empty())
        return usageError (args.error());
    if (! (rate >= 8000.0 && rate <= 384000.0) || block < 1 || block > 65536 || bars < 1 || bars > 1000
        || ! (seconds >= 0.0 && seconds <= 3600.0))
        return usageError ("--rate 8000..384000, --block 1..65536, --bars 1..1000, --seconds 0..3600");

    // Without a host the machine runs on its own clock, unless the options say otherwise.
    GreelAudioProcessor machine;
    auto set = [&] (const char* id, float plain) {
        auto* p = machine.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    set ("run", 1.0f);
    set ("sync", 0.0f);
    const auto problem = applyMachineOptions (args, machine);
    if (! problem.empty())
        return usageError (problem);

    const double tempo = machine.apvts.getRawParameterValue ("tempo")->load();
    const int length = (int) machine.apvts.getRawParameterValue ("length")->load();
    const double stepBeats = rateBeats[std::clamp ((int) machine.apvts.getRawParameterValue ("rate")->load(), 0, 4)];
    const double duration = seconds > 0.0 ? seconds : (double) bars * length * stepBeats * 60.0 / tempo;

    machine.prepareToPlay (rate, (int) block);
    const auto wanted = (size_t) std::llround (duration * rate);
    const auto latency = (size_t) machine.getLatencySamples();
    std::vector<float> left, right;
    juce::AudioBuffer<float> buffer (2, (int) block);
    juce::MidiBuffer midi;
    while (left.size() < wanted + latency)
    {
        machine.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
    }
    // The limiter delays everything by its look-ahead: the file starts on the first step.
    left.erase (left.begin(), left.begin() + (long) latency);
    right.erase (right.begin(), right.begin() + (long) latency);
    left.resize (wanted);
    right.resize (wanted);

    const auto failure = writeStereoWav (args.get ("out"), rate, left, right);
    if (! failure.empty())
    {
        std::fprintf (stderr, "greel render: %s\n", failure.c_str());
        return 1;
    }
    std::printf ("%s: %.3f s at %.0f Hz, %d hits\n", args.get ("out").c_str(), duration, rate,
                 machine.hitLogCount.load());
    return 0;
}
} // namespace greel::cli
