// Arbitrary bytes as a saved state: the restore must neither crash nor leave the machine in a state
// the audio thread cannot play.
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>

namespace
{
GreelAudioProcessor& machine()
{
    // Never destroyed: JUCE's shutdown at exit would race the fuzzer's own exit handling.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI;
    static auto& instance = *new GreelAudioProcessor;
    static bool prepared = [] {
        instance.prepareToPlay (44100.0, 256);
        return true;
    }();
    juce::ignoreUnused (juce, prepared);
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& m = machine();
    m.setStateInformation (data, (int) size);

    for (int i = 0; i < 128; ++i)
    {
        fuzz::require (m.pattern.cells[i].load() >= 0 && m.pattern.cells[i].load() <= 127, "cell range");
        fuzz::require (m.pattern.effects[i].load() >= 0 && m.pattern.effects[i].load() <= 9, "effect range");
    }
    for (auto& slot : m.trackKitPtrs)
        fuzz::requireSoundKit (slot.load());
    fuzz::requireSoundKit (m.legacyKitPtr.load());
    for (auto* p : m.getParameters())
        fuzz::require (std::isfinite (p->getValue()), "finite parameter");

    fuzz::playEveryTrack (m);
    return 0;
}
