/*
 * Reads a text recording of a host's time:Position messages into a list of blocks to replay, plus
 * the tempo-map sections named in the file's comment lines. read goes line by line: a quiet line
 * expands into a run of message-less blocks, a block line carries one message with its fields, and
 * a map line adds a tempo-map section; any other line is ignored. Field names and type words
 * become the LV2 time keys and number types the test forge uses, and an unknown one throws.
 */
#pragma once

// A host's time:Position messages as the tests' own recorder LV2 wrote them in a real host
// (tests/host/recordings), to replay block by block, and the host's tempo map the recording names.
#include "tests/support/HostTimeline.h"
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
// One audio block of the replay: samples is its length; when hasMessage is set, message holds the
// fields to forge at offset, and frame and speed copy those two fields out if present.
struct Block
{
    int samples = 0;
    bool hasMessage = false;
    int offset = 0;
    std::vector<lv2test::Field> message;
    std::optional<int64_t> frame; // the message's
    std::optional<double> speed;
};

struct Recording
{
    std::vector<Block> blocks;
    std::vector<hosttime::Section> map;
};

// Returns the LV2 time key whose part after '#' equals name; any other name throws, so a malformed
// recording fails at once.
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
    // Recordings are read from the source tree named by GREEL_SOURCE_DIR, which the build must
    // define.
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
            hosttime::Section s {};
            // A map line reads "# map" followed by bar, bpm, beats per bar and beat unit; a # line
            // that is not a map or runs short is skipped.
            if (words >> word && word == "map" && words >> s.bar >> s.bpm >> s.beatsPerBar >> s.beatUnit)
                r.map.push_back (s);
        }
        else if (word == "quiet")
        {
            int count = 0, samples = 0;
            std::string x;
            // Format "quiet <count> <word> <samples>"; the middle word is read and discarded, so
            // "quiet 3 x 256" gives three 256-sample blocks with no message.
            words >> count >> x >> samples;
            for (int i = 0; i < count; ++i)
                r.blocks.push_back ({ samples });
        }
        else if (word == "block")
        {
            Block b;
            std::string at, key, type;
            // Format "block <samples> <word> <offset>", followed by key, type and value triples
            // until a read fails.
            words >> b.samples >> at >> b.offset;
            b.hasMessage = true;
            double value = 0.0;
            // Every value is read as a double whatever its type; frame is then truncated to int64.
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

} // namespace recorded
