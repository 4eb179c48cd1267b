#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace greel
{
// Note-ons and their note-offs waiting for the cycle they fall in, in frame order; fixed storage,
// audio thread only. Frames count from any start the caller keeps.
class NoteQueue
{
public:
    static constexpr int capacity = 2048;

    struct Event
    {
        int64_t frame;
        uint8_t bytes[3];
    };

    void clear() noexcept { count = 0; }
    int size() const noexcept { return count; }

    // A note-on on channel 1 at `frame` and its note-off `length` frames later. A note-off still
    // waiting for the same note moves to the new note-on, so a retrigger is never cut short.
    // Dropped whole when there is no room.
    void add (int64_t frame, int note, int velocity, int64_t length) noexcept;

    // Hands each event before `end` to write (const Event&), earliest first, and forgets it.
    template <typename Write>
    void take (int64_t end, Write&& write) noexcept
    {
        int due = 0;
        while (due < count && events[(std::size_t) due].frame < end)
            write (events[(std::size_t) due++]);
        for (int i = due; i < count; ++i)
            events[(std::size_t) (i - due)] = events[(std::size_t) i];
        count -= due;
    }

private:
    std::array<Event, capacity> events {};
    int count = 0;

    void insert (const Event& event) noexcept;
    void remove (int index) noexcept;
};
} // namespace greel
