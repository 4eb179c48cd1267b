/*
 * Records pattern edits as lists of changed entries. beginEdit snapshots every cell and effect
 * code, and endEdit compares them against that snapshot to make one step. undo and redo replay a
 * step's before or after values through walk, which moves the step between the two deques.
 */
#include "processor/PatternHistory.h"

namespace greel
{
std::atomic<int32_t>& PatternHistory::entry (int index) noexcept
{
    constexpr int numCells = numTracks * numSteps;
    // Indices below numCells are cells; from numCells on they map to effects, so index numCells
    // reads effects[0].
    return index < numCells ? pattern.cells[index] : pattern.effects[index - numCells];
}

void PatternHistory::beginEdit()
{
    if (open)
        endEdit();
    for (int i = 0; i < numEntries; ++i)
        atBegin[(std::size_t) i] = entry (i).load (std::memory_order_relaxed);
    open = true;
}

void PatternHistory::endEdit()
{
    if (! open)
        return;
    open = false;

    Step step;
    for (int i = 0; i < numEntries; ++i)
    {
        const auto now = entry (i).load (std::memory_order_relaxed);
        if (now != atBegin[(std::size_t) i])
            step.push_back ({ (uint16_t) i, atBegin[(std::size_t) i], now });
    }
    if (step.empty())
        return;

    step.shrink_to_fit();
    done.push_back (std::move (step));
    // Only the newest 100 steps are kept; when there are more, the oldest is dropped.
    if (done.size() > maxSteps)
        done.pop_front();
    // A new edit leaves the undone steps unreachable, so they are dropped.
    undone.clear();
}

bool PatternHistory::walk (std::deque<Step>& from, std::deque<Step>& to, bool forward)
{
    // Closing an open edit first makes it the newest step, so undo reverts it and not an older
    // one.
    endEdit();
    if (from.empty())
        return false;
    for (const auto& change : from.back())
        entry (change.entry).store (forward ? change.after : change.before, std::memory_order_relaxed);
    to.push_back (std::move (from.back()));
    from.pop_back();
    return true;
}

bool PatternHistory::undo()
{
    return walk (done, undone, false);
}

bool PatternHistory::redo()
{
    return walk (undone, done, true);
}

void PatternHistory::clear() noexcept
{
    open = false;
    done.clear();
    undone.clear();
}

std::size_t PatternHistory::storedChanges() const noexcept
{
    std::size_t n = 0;
    for (const auto& step : done)
        n += step.size();
    for (const auto& step : undone)
        n += step.size();
    return n;
}
} // namespace greel
