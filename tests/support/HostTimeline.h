#pragma once

// A host's tempo map, worked independently of the machine: the quarter note at any frame of the
// host's timeline, the meters before it included.
#include <utility>
#include <vector>

namespace hosttime
{
// A section of the host's map: from a bar (counted from 1) on, a tempo in the meter's beats.
struct Section
{
    int bar;
    double bpm, beatsPerBar, beatUnit;
};

// Quarter notes from the timeline's start at a frame, and the samples a quarter note lasts there.
struct Timeline
{
    std::vector<Section> map;
    double rate;
    std::vector<double> startFrames, startQuarters;

    Timeline (std::vector<Section> m, double sampleRate) : map (std::move (m)), rate (sampleRate)
    {
        double frame = 0.0, quarters = 0.0;
        for (size_t i = 0; i < map.size(); ++i)
        {
            if (i > 0)
            {
                const auto& p = map[i - 1];
                const double beats = (map[i].bar - p.bar) * p.beatsPerBar;
                frame += beats * 60.0 / p.bpm * rate;
                quarters += beats * 4.0 / p.beatUnit;
            }
            startFrames.push_back (frame);
            startQuarters.push_back (quarters);
        }
    }

    size_t sectionAt (double frame) const
    {
        size_t i = 0;
        while (i + 1 < map.size() && startFrames[i + 1] <= frame)
            ++i;
        return i;
    }

    double samplesPerQuarter (double frame) const
    {
        const auto& s = map[sectionAt (frame)];
        return 60.0 / s.bpm * rate * s.beatUnit / 4.0;
    }

    double quarters (double frame) const
    {
        const auto i = sectionAt (frame);
        return startQuarters[i] + (frame - startFrames[i]) / samplesPerQuarter (frame);
    }
};
} // namespace hosttime
