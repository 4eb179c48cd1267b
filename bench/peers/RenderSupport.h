#pragma once

// What the two peer render programs share: the beat file, the command line, the CPU clock.
//
// The beat the peer renders play: "loop FRAMES", then one "FRAME STATUS NOTE VELOCITY" line per
// MIDI message of the loop, frames ascending (bench/peers/beat.py writes it from a MIDI file).
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace greel::bench
{
struct Note
{
    long frame;
    uint8_t status, note, velocity;
};

struct Beat
{
    long loop = 1;
    std::vector<Note> notes;
};

inline bool readBeat (const std::string& path, Beat& beat)
{
    std::ifstream in (path);
    std::string word;
    if (! (in >> word >> beat.loop) || word != "loop" || beat.loop <= 0)
        return false;
    long frame;
    int status, note, velocity;
    while (in >> frame >> status >> note >> velocity)
        beat.notes.push_back ({ frame, (uint8_t) status, (uint8_t) note, (uint8_t) velocity });
    return in.eof();
}

// Calls f (offset in the block, note) for every message of the looped beat in [start, start + block).
template <typename F>
void forEachNote (const Beat& beat, long start, int block, F f)
{
    for (long base = start - start % beat.loop; base < start + block; base += beat.loop)
        for (const auto& n : beat.notes)
        {
            const long at = base + n.frame;
            if (at >= start && at < start + block)
                f (at - start, n);
        }
}

inline const char* option (int argc, char** argv, const char* name, const char* fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp (argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

inline bool flag (int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], name) == 0)
            return true;
    return false;
}

// CPU time of the whole process, every thread of the plug-in's included.
inline double processSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// CPU time of the thread that renders.
inline double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}
} // namespace greel::bench
