// A host's atom input as the LV2 entry reads it: any blocks of time:Position messages (keys,
// types and values at will), or a raw sequence whose sizes may lie. Reading must stay inside the
// sequence, and the machine must play finite audio and never burst: no block may start more hits
// than three steps of every track with the longest step effect could give.
#include "FuzzCheck.h"
#include "Lv2FuzzInput.h"

#include <cstddef>
#include <cstdint>

namespace
{
constexpr int mostHitsPerBlock = 3 * 8 * 6;
constexpr int mostSamples = 48000; // a second of a host's transport an input

struct Rig
{
    juce::ScopedJuceInitialiser_GUI juce;
    GreelAudioProcessor* machine = [] {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        auto* m = new GreelAudioProcessor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        // Every track on the quarters, each step with another effect: every sub-hit's timing is
        // exercised without rendering a crowd of voices.
        for (int i = 0; i < 128; i += 4)
        {
            m->pattern.cells[i].store (100);
            m->pattern.effects[i].store (i / 4 % 10);
        }
        return m;
    }();
    lv2test::Urids urids;
    greel::Lv2TimeReader reader { urids.map };
    lv2test::Sequence sequence { urids };
};

Rig& rig()
{
    // Never destroyed: JUCE's shutdown at exit would race the fuzzer's own exit handling.
    static auto* r = new Rig;
    return *r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& r = rig();
    auto& m = *r.machine;
    m.prepareToPlay (48000.0, 2048);
    fuzz::Lv2Input input (data, size);
    m.hostPositionOf = input.outputHost() ? greel::PositionOf::output : greel::PositionOf::input;
    m.hostDialect = input.dialect();

    fuzz::Lv2Block block {};
    for (int samples = 0; samples < mostSamples && input.next (r.sequence, block); samples += block.samples)
    {
        m.hostPosition.receive (r.reader.read (block.atoms), block.samples);
        juce::AudioBuffer<float> buffer (2, block.samples);
        juce::MidiBuffer midi;
        const int before = m.hitLogCount.load();
        m.processBlock (buffer, midi);
        fuzz::require (m.hitLogCount.load() - before <= mostHitsPerBlock, "no burst of hits");
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block.samples; ++i)
                fuzz::require (std::isfinite (buffer.getSample (c, i)) && std::abs (buffer.getSample (c, i)) <= 1.0f, "finite output");
    }
    return 0;
}
