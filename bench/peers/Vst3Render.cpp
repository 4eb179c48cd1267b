// The VST3 counterpart of lv2_render: loads a VST3 instrument through JUCE's hosting (module,
// factory, set-up, activation), then calls its audio processor's process() itself with a plain
// event list of the beat's notes, as a host's audio thread does, and prints the CPU time of the
// render. --noop runs the same loop with a function that only clears the outputs: the host's floor.
//
//   vst3_render (--plugin FILE.vst3 | --noop) [--beat FILE] --seconds S [--rate 44100] [--block 512]
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include "RenderSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{
using greel::bench::flag;
using greel::bench::option;
using greel::bench::processSeconds;
using namespace Steinberg;

// The input-event list passed to process(): events are held by value and cleared every block.
// addRef and release always return 1 and free nothing, so the list lives exactly as long as main's
// stack frame. queryInterface offers no interfaces.
struct EventList : Vst::IEventList
{
    std::vector<Vst::Event> events;

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }
    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        // An index outside [0, size) gives kResultFalse and leaves e untouched.
        if (index < 0 || index >= (int32) events.size())
            return kResultFalse;
        e = events[(size_t) index];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        events.push_back (e);
        return kResultOk;
    }
};


// Writes zeros over numSamples floats of each channel of the first output bus only, the same
// writes a silent instrument makes, so the loop's own cost is measured.
void noopProcess (Vst::ProcessData& data)
{
    for (int c = 0; c < data.outputs[0].numChannels; ++c)
        std::memset (data.outputs[0].channelBuffers32[c], 0, (size_t) data.numSamples * sizeof (float));
}
} // namespace

int main (int argc, char** argv)
{
    const char* pluginPath = option (argc, argv, "--plugin", nullptr);
    const bool noop = flag (argc, argv, "--noop");
    const char* beatPath = option (argc, argv, "--beat", nullptr);
    const double seconds = std::atof (option (argc, argv, "--seconds", "10"));
    const double rate = std::atof (option (argc, argv, "--rate", "44100"));
    const int block = std::atoi (option (argc, argv, "--block", "512"));
    // Exactly one of --plugin and --noop must be given: with neither, nullptr == true equals !noop
    // == true, and with both, false equals false, so either case prints the usage. Blocks are
    // capped at 8192 samples.
    if ((pluginPath == nullptr) == ! noop || ! (seconds > 0.0) || ! (rate > 0.0) || block <= 0 || block > 8192)
    {
        std::fprintf (stderr, "usage: vst3_render (--plugin FILE.vst3 | --noop) [--beat FILE] --seconds S [--rate 44100] [--block 512]\n");
        return 2;
    }
    greel::bench::Beat beat;
    if (beatPath != nullptr && ! greel::bench::readBeat (beatPath, beat))
    {
        std::fprintf (stderr, "cannot read the beat file %s\n", beatPath);
        return 1;
    }

    // JUCE is initialised before any plug-in loading, in --noop runs too.
    juce::ScopedJuceInitialiser_GUI juceSystem;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    Vst::IAudioProcessor* processor = nullptr;
    if (! noop)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, pluginPath);
        juce::String error;
        // Only the first description found in the file is instantiated; when none is found, the
        // error text printed is still empty.
        if (found.isEmpty() || (instance = format.createInstanceFromDescription (*found[0], rate, block, error)) == nullptr)
        {
            std::fprintf (stderr, "cannot load %s: %s\n", pluginPath, error.toRawUTF8());
            return 1;
        }
        // Buses are enabled and the plug-in prepared before process() is ever called.
        instance->enableAllBuses();
        instance->prepareToPlay (rate, block);
        // Pulls the raw IComponent out of JUCE's VST3 wrapper. The IAudioProcessor obtained from
        // it by queryInterface holds a reference, which is released at the end.
        struct : juce::ExtensionsVisitor
        {
            Vst::IComponent* component = nullptr;
            void visitVST3Client (const VST3Client& client) override { component = (Vst::IComponent*) client.getIComponentPtr(); }
        } visitor;
        instance->getExtensions (visitor);
        auto* component = visitor.component;
        if (component == nullptr || component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor) != kResultOk)
        {
            std::fprintf (stderr, "%s has no audio processor\n", pluginPath);
            return 1;
        }
    }

    // Two block-sized channel buffers, reused every block; the ProcessData below points at them.
    std::vector<float> left ((size_t) block), right ((size_t) block);
    float* channels[2] { left.data(), right.data() };
    Vst::AudioBusBuffers out {};
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    EventList events;
    events.events.reserve (256);
    // Only the tempo is flagged valid; projectTimeSamples is set before each process() call.
    Vst::ProcessContext context {};
    context.sampleRate = rate;
    context.tempo = 120.0;
    context.state = Vst::ProcessContext::kTempoValid;
    Vst::ProcessData data;
    data.processMode = Vst::kOffline;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = block;
    data.numInputs = 0;
    data.numOutputs = 1;
    data.outputs = &out;
    data.inputEvents = &events;
    data.processContext = &context;

    // The loop runs whole blocks up to the first one that reaches total. For example, 1 s at 44100
    // Hz with 512-sample blocks is 44100 samples, which takes 87 blocks (44544 samples).
    const long total = (long) std::llround (seconds * rate);
    double peak = 0.0;
    const double before = processSeconds(), threadBefore = greel::bench::threadSeconds();
    for (long start = 0; start < total; start += block)
    {
        events.events.clear();
        greel::bench::forEachNote (beat, start, block, [&] (long offset, const greel::bench::Note& n) {
            Vst::Event e {};
            // The offset forEachNote gives for the note becomes the event's position inside this
            // block.
            e.sampleOffset = (int32) offset;
            // A note-on status with velocity 0, and every other status, becomes a note-off. The
            // channel comes from the low nibble and the velocity is scaled by 1/127 into 0..1.
            if ((n.status & 0xF0) == 0x90 && n.velocity > 0)
            {
                e.type = Vst::Event::kNoteOnEvent;
                e.noteOn = { (int16) (n.status & 0x0F), (int16) n.note, 0.0f, n.velocity / 127.0f, 0, -1 };
            }
            else
            {
                e.type = Vst::Event::kNoteOffEvent;
                e.noteOff = { (int16) (n.status & 0x0F), (int16) n.note, n.velocity / 127.0f, -1, 0.0f };
            }
            events.events.push_back (e);
        });
        context.projectTimeSamples = start;
        if (processor != nullptr)
            processor->process (data);
        else
            noopProcess (data);
        // Samples only the middle of the left channel, index 256 for 512-sample blocks, as a cheap
        // sign that something sounded.
        peak = std::max (peak, (double) std::abs (left[(size_t) block / 2]));
    }
    const double cpu = processSeconds() - before, threadCpu = greel::bench::threadSeconds() - threadBefore;
    // Counts every rendered sample, the last block included: 44544 / 44100 ≈ 1.0101 s in the
    // example above. core_percent is then the CPU seconds per audio second, times 100.
    const double audioSeconds = (double) ((total + block - 1) / block * block) / rate;
    std::printf ("cpu_seconds %.6f audio_seconds %.3f core_percent %.6f render_thread_percent %.6f peak %.4f\n", cpu,
                 audioSeconds, 100.0 * cpu / audioSeconds, 100.0 * threadCpu / audioSeconds, peak);

    // Drops the reference taken by queryInterface before the JUCE instance releases its resources.
    if (processor != nullptr)
        processor->release();
    if (instance != nullptr)
        instance->releaseResources();
    return 0;
}
