#pragma once

#include "pattern/Pattern.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace greel
{
// Undo and redo for the planted cells and their effect codes. It belongs to the processor so that
// it outlives the editor, and knows nothing but the grid: an edit is whatever the grid's entries
// became between beginEdit and endEdit, and a step keeps only the entries that edit changed.
// Message thread only; it writes with the same single atomic stores as the editor, so the audio
// thread never waits for it.
class PatternHistory
{
public:
    static constexpr std::size_t maxSteps = 100;

    explicit PatternHistory (Pattern& grid) noexcept : pattern (grid) {}

    // Beginning an edit while one is open ends the open one first.
    void beginEdit();
    // An edit that changed nothing leaves the history as it was; any other drops the redo side.
    void endEdit();
    // Both end an open edit first; false when there is nothing to undo or redo.
    bool undo();
    bool redo();
    // Forgets everything, the open edit included (a restored state starts afresh).
    void clear() noexcept;

    std::size_t undoSteps() const noexcept { return done.size(); }
    std::size_t redoSteps() const noexcept { return undone.size(); }
    // Entries kept by both sides together: what bounds the history's memory.
    std::size_t storedChanges() const noexcept;

    // One edit made within a single call.
    struct Scope
    {
        explicit Scope (PatternHistory& h) : history (h) { history.beginEdit(); }
        ~Scope() { history.endEdit(); }
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
        PatternHistory& history;
    };

private:
    static constexpr int numEntries = 2 * numTracks * numSteps; // the cells, then the codes

    struct Change
    {
        uint16_t entry;
        int32_t before, after;
    };
    using Step = std::vector<Change>;

    std::atomic<int32_t>& entry (int index) noexcept;
    // Moves the newest step of from to to, writing its entries as they were after it (forward) or before.
    bool walk (std::deque<Step>& from, std::deque<Step>& to, bool forward);

    Pattern& pattern;
    std::array<int32_t, numEntries> atBegin {};
    bool open = false;
    std::deque<Step> done;   // oldest first
    std::deque<Step> undone; // most recently undone last
};
} // namespace greel
