/*
 * Renders the machine to a stereo WAV file, or to standard output, for a number of bars at the
 * machine's tempo or for a given time. render sets up the processor from the options, turns bars
 * into a sample count, builds a RenderPlan and streams renderMachine's blocks into a WavWriter on
 * an OutputFile. With --loop, a Ring first records what sounds past the end on one machine, and a
 * second, freshly set up machine plays the file with that sound added at its start.
 */
#include "pattern/StepEffects.h"
#include "processor/PluginProcessor.h"
#include "tools/Command.h"
#include "tools/MachineOptions.h"
#include "tools/MachineRender.h"
#include "tools/Options.h"
#include "tools/OutputFile.h"
#include "tools/WavFile.h"
#include "tools/Wording.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace greel::cli
{
namespace
{
struct RenderOptions
{
    MachineOptions machine;
    long bars = 4, block = 512;
    std::string bits = "32";
    double seconds = 0.0, rate = 44100.0, tail = 0.0;
    bool loop = false;
    std::string out;
};

// The given overrides put run on and sync off, as the command's footer says; the machine is
// returned even when `problem` is set, and the caller checks it.
std::unique_ptr<GreelAudioProcessor> setUp (const RenderOptions& o, std::string& problem)
{
    auto machine = std::make_unique<GreelAudioProcessor>();
    problem = o.machine.applyTo (*machine, { { "run", 1.0f }, { "sync", 0.0f } });
    return machine;
}

// What rings past the end, folded onto the file's start as often as it outlasts the file.
class Ring
{
public:
    // Plays `machine` as `plan` says, the clock stopping at the end, and keeps what rings after it.
    Ring (GreelAudioProcessor& machine, RenderPlan plan)
    {
        plan.after = RenderPlan::After::ringsOut;
        renderMachine (machine, plan, [&] (int64_t at, const float* l, const float* r, int count)
                       {
                           // Only the part of a block past the end is kept, at its offset from the
                           // end: with end 1000, a block at 900 of 512 samples gives before 100
                           // and adds 412 samples from offset 0; the next block, at 1412, gives
                           // before 0 and starts at offset 412.
                           const auto before = (int) std::clamp<int64_t> (plan.end - at, 0, count);
                           add (at + before - plan.end, l + before, r + before, count - before, plan.end);
                           return true;
                       });
    }
    Ring() = default;

    // `count` samples of `channel` from file sample `at` on, with the ring laid over them in `scratch`.
    const float* over (int channel, int64_t at, const float* samples, int count, std::vector<float>& scratch) const
    {
        const auto& ring = channels[channel];
        // Past the ring's end the block is returned as it came, with no copy.
        if (at >= (int64_t) ring.size())
            return samples;
        scratch.resize ((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            const auto index = (size_t) at + (size_t) i;
            scratch[(size_t) i] = samples[i] + (index < ring.size() ? ring[index] : 0.0f);
        }
        return scratch.data();
    }

private:
    void add (int64_t at, const float* l, const float* r, int count, int64_t length)
    {
        for (int i = 0; i < count; ++i)
        {
            // Offsets wrap by the file's length: with length 1000, offset 1050 lands on sample 50,
            // on top of what is already there.
            const auto index = (size_t) ((at + i) % length);
            // Both channels grow together so the index is valid in each.
            for (auto& ring : channels)
                if (index >= ring.size())
                    ring.resize (index + 1);
            channels[0][index] += l[i];
            channels[1][index] += r[i];
        }
    }

    std::vector<float> channels[2];
};

// Sets up the machine, opens the output and streams the render into it.
int render (const RenderOptions& o, const Console& console)
{
    std::string problem;
    auto machine = setUp (o, problem);
    if (! problem.empty())
        return console.refuse (problem);

    const double tempo = machine->apvts.getRawParameterValue ("tempo")->load();
    const int length = (int) machine->apvts.getRawParameterValue ("length")->load();
    const int rate = (int) machine->apvts.getRawParameterValue ("rate")->load();
    const double stepBeats = rateBeats[std::clamp (rate, 0, 4)];
    // Bars times `length` steps times beats a step, turned into seconds at the tempo: 4 bars of 16
    // steps at 0.25 beat a step and 120 BPM give 4 × 16 × 0.25 × 60 / 120 = 8 s.
    const double duration = o.seconds > 0.0 ? o.seconds : (double) o.bars * length * stepBeats * 60.0 / tempo;

    RenderPlan plan;
    plan.rate = o.rate;
    plan.block = (int) o.block;
    // In samples: 8 s at 44100 Hz is 352800.
    plan.end = std::llround (duration * o.rate);
    plan.tail = std::llround (o.tail * o.rate);
    plan.after = o.loop ? RenderPlan::After::ringsOut
                         : (plan.tail > 0 ? RenderPlan::After::ringsFor : RenderPlan::After::runsOn);

    // Opened only after the options were accepted, so a refused option leaves the target
    // untouched.
    auto output = OutputFile::open (o.out, problem);
    if (output == nullptr)
        return console.refuse (problem);

    // The ring comes after the end but goes at the start: a first pass hears it, a second, of
    // a machine set up afresh, plays the file with it.
    Ring ring;
    if (o.loop)
    {
        ring = Ring (*machine, plan);
        // The first pass has played the machine on, hence a new one; the file then stops at the
        // end with no tail, what rang out already folded into its start.
        machine = setUp (o, problem);
        plan.after = RenderPlan::After::ringsFor;
        plan.tail = 0;
    }

    // The frame count written into the header is end plus tail, known before any sample is
    // rendered.
    WavWriter wav (output->stream(), o.rate, std::atoi (o.bits.c_str()), (uint64_t) (plan.end + plan.tail));
    // One scratch per channel, since both channels' pointers are passed to the same write.
    std::vector<float> scratch[2];
    const auto rendered = renderMachine (*machine, plan, [&] (int64_t at, const float* l, const float* r, int count)
                                         {
                                             return wav.write (ring.over (0, at, l, count, scratch[0]),
                                                               ring.over (1, at, r, count, scratch[1]), count);
                                         });
    // A stopped render or a short WAV counts as unwritten, so finish leaves the target as it was.
    const bool written = ! rendered.stopped && wav.complete();
    if (const auto failed = output->finish (written); ! failed.empty())
        return console.fail (failed);

    // What the file holds, in bars a listener counts where bars were asked for.
    auto said = o.out + ": " + (o.seconds > 0.0 ? std::string() : barsHeard (o.bars, length, rate) + ", ");
    said += juce::String (duration, 3).toStdString() + " s";
    if (plan.tail > 0)
        said += " + " + juce::String (o.tail, 3).toStdString() + " s ringing out";
    if (o.loop)
        said += " looped";
    console.out << said << " at " << std::lround (o.rate) << " Hz, " << counted (rendered.hits, "hit") << "\n";
    return 0;
}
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
    auto* tail = addNumber (app, "--tail", o->tail, 0.0, 60.0,
                            "seconds the last hits ring out after the end, no new ones starting",
                            Need::onlyGiven, true);
    excludes (tail, addFlag (app, "--loop", o->loop,
                             "mix what rings past the end into the start: the file loops without a click, at its length"));
    // Two characters are required as well, so "016" or "16x", which atoi reads as 16, are refused.
    addText (app, "--bits", "16|24|32", o->bits, "bits a sample: 16 (PCM, TPDF dither), 24 (PCM) or 32 (float), default 32",
             [] (const std::string& text)
             { return WavWriter::takesBits (std::atoi (text.c_str())) && text.size() == 2 ? std::string() : "'" + text + "' is not 16, 24 or 32"; });
    addText (app, "--out", "FILE.wav", o->out, "the stereo WAV file to write, or - for standard output", fileToWrite,
             Need::required);
    footer (app, "Without a host the machine plays on its own clock: run on and sync off, also when --state\n"
                "or --beat holds otherwise, unless --set says so.");

    return [o] (const Console& console)
    {
        try
        {
            return render (*o, console);
        }
        catch (const std::bad_alloc&)
        {
            // Rate, block size and the loop's held ring are what the message names as taking the
            // memory.
            return console.fail ("not enough memory to render at " + std::to_string (std::lround (o->rate)) + " Hz in blocks of "
                                 + std::to_string (o->block) + " samples"
                                 + (o->loop ? ", holding what rings past the end to loop it" : ""));
        }
    };
}
} // namespace greel::cli
