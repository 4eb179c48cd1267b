// One full paint of the machine's screen into a software image, as the 40 Hz timer asks for it.
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// Every cell planted or growing, effects on a third of the hits, playing, the third row muted.
void makeBusy (GreelAudioProcessor& machine)
{
    auto set = [&] (const juce::String& id, float plain)
    {
        auto* p = machine.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    set ("grow", 1.0f);
    set ("mute2", 1.0f);
    for (int t = 0; t < 8; ++t)
        for (int s = 0; s < 16; ++s)
        {
            const bool planted = (t * 7 + s * 3) % 4 != 0;
            machine.pattern.setCell (t, s, planted ? 20 + (t * 13 + s * 29) % 108 : 0);
            machine.pattern.setEffect (t, s, planted && (t + s) % 3 == 0 ? 1 + (t * 5 + s) % 9 : 0);
        }
    machine.shownStep.store (5);
    machine.shownBar.store (3);
    for (int t = 0; t < 8; ++t)
        machine.trackLevels[t].store (0.6f);
}

void paintFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    GreelAudioProcessor machine;
    makeBusy (machine);
    GreelAudioProcessorEditor editor (machine);
    editor.stopTimer();
    editor.mousePos = { 300.0f, 200.0f };

    const auto count = (int) state.range (0);
    for (int i = 0; i < count; ++i)
        editor.ripples.push_back ({ i % 8, i % 16, 0.0125f * (float) (i % 40), 0.8f, i % 2 == 0 });

    juce::Image image (juce::Image::ARGB, 760, 520, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (400, 300));
    }
    state.SetLabel (std::to_string (count) + " ripples");
}
} // namespace

BENCHMARK (paintFrame)->Arg (1)->Arg (40)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
