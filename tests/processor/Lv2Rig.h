#pragma once

// A machine built as the LV2 wrapper builds it, fed each block's atom input as the LV2 entry feeds
// it (processor tests of the LV2 build's position).
#include "Rig.h"
#include "processor/Lv2TimeReader.h"
#include "tests/support/TimePositionForge.h"

#include <utility>
#include <vector>

namespace lv2rig
{
inline constexpr double hostRate = 48000.0;
inline constexpr int blockSize = 480;

// Plays a rim shot on every quarter note.
struct Lv2Rig : Rig
{
    lv2test::Urids urids;
    greel::Lv2TimeReader reader { urids.map };
    lv2test::Sequence atoms { urids };

    static double lv2Type()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        return hostRate;
    }

    // The messages these tests forge are Ardour's: unless a test says otherwise, the host speaks
    // Ardour's dialect.
    explicit Lv2Rig (greel::PositionOf kind = greel::PositionOf::input, greel::Lv2Dialect dialect = greel::Lv2Dialect::everyBlock)
        : Rig (lv2Type(), blockSize)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        machine.hostPositionOf = kind;
        machine.hostDialect = dialect;
        useShortRim (*this);
        for (int s : { 0, 4, 8, 12 })
            machine.pattern.setCell (6, s, 127);
    }

    // One block with the given messages (each a time:Position at its frame offset).
    void blockOf (const std::vector<std::pair<int, std::vector<lv2test::Field>>>& messages, int samples = blockSize)
    {
        atoms.clear();
        for (const auto& [offset, fields] : messages)
            atoms.position (offset, fields);
        machine.hostPosition.receive (reader.read (atoms.atoms()), samples);
        process ({}, samples);
    }

    // One block with one message at its start; no fields, no message.
    void block (const std::vector<lv2test::Field>& message, int samples = blockSize)
    {
        if (message.empty())
            blockOf ({}, samples);
        else
            blockOf ({ { 0, message } }, samples);
    }

    // Output samples where a hit starts, as the host receives them (the latency included).
    std::vector<long> heard() const
    {
        auto found = onsets();
        for (auto& o : found)
            o += machine.getLatencySamples();
        return found;
    }
};

} // namespace lv2rig
