#pragma once

// A host's time:Position messages as the tests' own recorder LV2 wrote them in a real host
// (tests/host/recordings), to replay block by block, and the host's tempo map the recording names,
// worked independently of the machine: the quarter note at any frame of the host's timeline.
#include "tests/support/TimePositionForge.h"

#include <lv2/time/time.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace recorded
{
struct Block
{
    int samples = 0;
    bool hasMessage = false;
    int offset = 0;
    std::vector<lv2test::Field> message;
    std::optional<int64_t> frame; // the message's
    std::optional<double> speed;
};

// A section of the host's map: from a bar (counted from 1) on, a tempo in the meter's beats.
struct Section
{
    int bar;
    double bpm, beatsPerBar, beatUnit;
};

struct Recording
{
    std::vector<Block> blocks;
    std::vector<Section> map;
};

inline const char* timeKey (const std::string& name)
{
    for (const char* key : { LV2_TIME__frame, LV2_TIME__speed, LV2_TIME__bar, LV2_TIME__barBeat, LV2_TIME__beat,
                             LV2_TIME__beatUnit, LV2_TIME__beatsPerBar, LV2_TIME__beatsPerMinute })
        if (std::string (key).substr (std::string (key).find ('#') + 1) == name)
            return key;
    throw std::runtime_error ("not a time key: " + name);
}

inline lv2test::Type atomType (const std::string& name)
{
    if (name == "int")
        return lv2test::Type::Int;
    if (name == "long")
        return lv2test::Type::Long;
    if (name == "float")
        return lv2test::Type::Float;
    if (name == "double")
        return lv2test::Type::Double;
    throw std::runtime_error ("not a number type: " + name);
}

inline Recording read (const std::string& name)
{
    std::ifstream in (std::string (GREEL_SOURCE_DIR) + "/tests/host/recordings/" + name);
    if (! in)
        throw std::runtime_error ("no recording " + name);
    Recording r;
    std::string line;
    while (std::getline (in, line))
    {
        std::istringstream words (line);
        std::string word;
        words >> word;
        if (word == "#")
        {
            Section s {};
            if (words >> word && word == "map" && words >> s.bar >> s.bpm >> s.beatsPerBar >> s.beatUnit)
                r.map.push_back (s);
        }
        else if (word == "quiet")
        {
            int count = 0, samples = 0;
            std::string x;
            words >> count >> x >> samples;
            for (int i = 0; i < count; ++i)
                r.blocks.push_back ({ samples });
        }
        else if (word == "block")
        {
            Block b;
            std::string at, key, type;
            words >> b.samples >> at >> b.offset;
            b.hasMessage = true;
            double value = 0.0;
            while (words >> key >> type >> value)
            {
                b.message.push_back ({ timeKey (key), atomType (type), value });
                if (key == "frame")
                    b.frame = (int64_t) value;
                if (key == "speed")
                    b.speed = value;
            }
            r.blocks.push_back (b);
        }
    }
    return r;
}

// The host's timeline by its map: quarter notes from its start at a frame, the meters before
// included, and the samples a quarter note lasts there.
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
} // namespace recorded
