#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace greel
{
// An LV2 host's own way to reach the parameters: patch:Set and patch:Get on the atom ports.
// JUCE's wrapper would apply a patch:Set on the audio thread through the parameters' listeners
// (which lock), and never answers a patch:Get. So the block's patch messages are taken out before
// JUCE sees the block. A set takes effect in its own block through the value the machine reads,
// and waits in a slot of its parameter (the latest wins) for the message thread, which sets the
// parameter itself (JUCE then tells the host the value it took). The values asked for, and all of
// them after a state or preset is restored, are written to the notify port after JUCE's messages.
class Lv2PatchBridge : private juce::Timer
{
public:
    Lv2PatchBridge (const LV2_URID_Map& map, juce::AudioProcessorValueTreeState& parameters, const juce::String& pluginUri);
    ~Lv2PatchBridge() override;

    // Audio thread, before JUCE's block: handles the block's patch messages and returns the
    // sequence JUCE should see, which is the host's own when it held none.
    const LV2_Atom_Sequence* take (const LV2_Atom_Sequence* input) noexcept;

    // Audio thread, after JUCE's block: appends the values owed to the host, as many as fit; the
    // rest follow in later blocks. capacity is the port's size as the host gave it before the
    // block (JUCE leaves the size it used there).
    void answer (LV2_Atom_Sequence* output, uint32_t capacity) noexcept;

    // Any thread: every value is told at the next block.
    void announceAll() noexcept { announceEverything.store (true); }

    // Message thread: sets the parameters the host set (the timer calls it).
    void applyPending();

private:
    struct Parameter
    {
        LV2_URID urid;
        juce::RangedAudioParameter* parameter;
        std::atomic<float>* value; // what the machine reads
    };
    struct Pending
    {
        std::atomic<float> value { 0.0f };
        std::atomic<bool> waiting { false };
    };

    struct Fields;

    void timerCallback() override { applyPending(); }
    bool read (const uint8_t* object, uint32_t size, Fields& out) const noexcept;
    int propertyIndex (const Fields& fields) const noexcept;
    void handle (const uint8_t* object, uint32_t size, bool isSet) noexcept;
    int indexOf (LV2_URID urid) const noexcept;
    bool numeric (const LV2_Atom& atom, const uint8_t* body, double& out) const noexcept;

    std::vector<Parameter> parameters; // sorted by URID
    std::vector<uint8_t> owed;         // audio thread only: values to tell the host
    std::atomic<bool> announceEverything { true };
    std::vector<Pending> pending;
    std::vector<uint8_t> copy;         // the block without its patch messages, for JUCE

    LV2_URID sequenceType, objectType, blankType, uridType, boolType, intType, longType, floatType, doubleType;
    LV2_URID setType, getType, subjectKey, propertyKey, valueKey, pluginUrid;
};
} // namespace greel
