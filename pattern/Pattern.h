#pragma once

#include <atomic>
#include <cstdint>

namespace greel
{
constexpr int numTracks = 8;
constexpr int numSteps = 16;

// The planted grid and its step effects, track-major (track * 16 + position). Every entry is
// its own atomic so the editor and the audio thread share it without a lock; a reader may see
// a mix of old and new cells, but never a torn one.
struct Pattern
{
    std::atomic<int32_t> cells[numTracks * numSteps] {};   // 0 empty, 1..127 planted velocity
    std::atomic<int32_t> effects[numTracks * numSteps] {}; // step-effect code 0..9

    int cell (int track, int position) const noexcept
    {
        return cells[track * numSteps + position].load (std::memory_order_relaxed);
    }
    int effect (int track, int position) const noexcept
    {
        return effects[track * numSteps + position].load (std::memory_order_relaxed);
    }
    void setCell (int track, int position, int value) noexcept
    {
        cells[track * numSteps + position].store (value, std::memory_order_relaxed);
    }
    void setEffect (int track, int position, int code) noexcept
    {
        effects[track * numSteps + position].store (code, std::memory_order_relaxed);
    }
};
} // namespace greel
