#include "standalone/NoteQueue.h"

namespace greel
{
namespace
{
bool isNoteOff (const NoteQueue::Event& event) { return (event.bytes[0] & 0xf0) == 0x80; }

// Frame order; at the same frame a note-off goes first, so it never ends the note just begun.
bool before (const NoteQueue::Event& a, const NoteQueue::Event& b)
{
    return a.frame < b.frame || (a.frame == b.frame && isNoteOff (a) && ! isNoteOff (b));
}
} // namespace

void NoteQueue::add (int64_t frame, int note, int velocity, int64_t length) noexcept
{
    const auto key = (uint8_t) note;
    for (int i = 0; i < count; ++i)
    {
        const auto& waiting = events[(std::size_t) i];
        if (isNoteOff (waiting) && waiting.bytes[1] == key && waiting.frame > frame)
        {
            remove (i);
            insert ({ frame, { 0x80, key, 0 } });
            break;
        }
    }
    if (count + 2 > capacity)
        return;
    insert ({ frame, { 0x90, key, (uint8_t) velocity } });
    insert ({ frame + length, { 0x80, key, 0 } });
}

void NoteQueue::insert (const Event& event) noexcept
{
    // Events mostly arrive in order, so the search starts from the end.
    int at = count;
    while (at > 0 && before (event, events[(std::size_t) (at - 1)]))
    {
        events[(std::size_t) at] = events[(std::size_t) (at - 1)];
        --at;
    }
    events[(std::size_t) at] = event;
    ++count;
}

void NoteQueue::remove (int index) noexcept
{
    for (int i = index + 1; i < count; ++i)
        events[(std::size_t) (i - 1)] = events[(std::size_t) i];
    --count;
}
} // namespace greel
