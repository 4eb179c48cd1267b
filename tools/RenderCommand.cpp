#include "pattern/StepEffects.h"
#include "processor/PluginProcessor.h"
#include "tools/Command.h"
#include "tools/MachineOptions.h"
#include "tools/Options.h"
#include "tools/WavFile.h"

#include <cmath>
#include <memory>

namespace greel::cli
{
namespace
{
struct RenderOptions
{
    MachineOptions machine;
    long bars = 4, block = 512;
    double seconds = 0.0, rate = 44100.0;
    std::string out;
};
} // namespace

CommandRun renderCommand (CLI::App& app)
{
    auto o = std::make_shared<RenderOptions>();
    o->machine.addTo (app);
    auto* bars = addWhole (app, "--bars", o->bars, 1, 1000, "bars to render");
    excludes (bars, addNumber (app, "--seconds", o->seconds, 0.0, 3600.0, "seconds to render instead of bars",
                               Need::onlyGiven, true));
    addNumber (app, "--rate", o->rate, 8000.0, 384000.0, "sample rate in Hz");
    addWhole (app, "--block", o->block, 1, 65536, "samples per block");
    addText (app, "--out", "FILE.wav", o->out, "the 32-bit float stereo WAV file to write", fileToWrite, Need::required);
    footer (app, "Without a host the machine plays on its own clock: run on and sync off, also when --state\n"
                "or --beat holds otherwise, unless --set says so.");

    return [o] (const Console& console)
    {
        GreelAudioProcessor machine;
        if (auto problem = o->machine.applyTo (machine, { { "run", 1.0f }, { "sync", 0.0f } }); ! problem.empty())
            return console.refuse (problem);

        const double tempo = machine.apvts.getRawParameterValue ("tempo")->load();
        const int length = (int) machine.apvts.getRawParameterValue ("length")->load();
        const double stepBeats = rateBeats[std::clamp ((int) machine.apvts.getRawParameterValue ("rate")->load(), 0, 4)];
        const double duration = o->seconds > 0.0 ? o->seconds : (double) o->bars * length * stepBeats * 60.0 / tempo;
        const int block = (int) o->block;

        machine.prepareToPlay (o->rate, block);
        const auto wanted = (size_t) std::llround (duration * o->rate);
        const auto latency = (size_t) machine.getLatencySamples();
        std::vector<float> left, right;
        juce::AudioBuffer<float> buffer (2, block);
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

        if (const auto problem = writeStereoWav (o->out, o->rate, left, right); ! problem.empty())
            return console.fail (problem);
        console.print ("%s: %.3f s at %.0f Hz, %d hits\n", o->out.c_str(), duration, o->rate, machine.hitLogCount.load());
        return 0;
    };
}
} // namespace greel::cli
