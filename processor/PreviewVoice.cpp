#include "processor/PluginProcessor.h"

namespace
{
// A browsed file plays as itself: no tune, full length, tone open, a little below full level.
greel::TrackSettings previewSettings() noexcept
{
    greel::TrackSettings s;
    s.tune = 0.0f;
    s.decay = 1.0f;
    s.tone = 0.8f;
    s.level = 0.9f;
    s.pan = 0.0f;
    s.voice = 6;
    return s;
}
} // namespace

void GreelAudioProcessor::startPreviewIfRequested() noexcept
{
    // The count is read (acquire) before the pointer, which was stored before the count was
    // raised, so a changed count always comes with its kit.
    const int requests = previewRequests.load (std::memory_order_acquire);
    if (requests == previewSeen)
        return;
    previewSeen = requests;

    const greel::Kit* kit = previewKitPtr.load (std::memory_order_acquire);
    if (kit != nullptr && ! kit->slices.empty())
    {
        ++hitSerial;
        previewHit.start (0, 1.0f, previewSettings(), engine.sampleRate, kit, 0, hitSerial);
    }
    else
    {
        previewHit.active = false;
    }
}

void GreelAudioProcessor::renderPreview (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples && previewHit.active; ++i)
        greel::Engine::stepVoice (previewHit, left[i], right[i]);
}
