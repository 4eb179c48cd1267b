/*
 * Builds once, on first use, a list of the beat texts the build embedded, each with its file name
 * and the name its text gives, sorted by that name ignoring case; lookups scan the list.
 */
#include "processor/BuiltInBeats.h"

#include "processor/BeatFile.h"

#include <algorithm>

namespace greel
{
// Made by the build from beats/*.beat (cmake/EmbedBeats.cmake), in the order of the file names.
struct EmbeddedBeat
{
    const char* file;
    const char* text;
};
extern const EmbeddedBeat embeddedBeats[];
extern const int numEmbeddedBeats;

const std::vector<BeatText>& builtInBeats()
{
    // A function-local static is built once, even with concurrent first calls, so pointers into it
    // stay valid for the program's life.
    static const auto beats = [] {
        std::vector<BeatText> list;
        for (int i = 0; i < numEmbeddedBeats; ++i)
        {
            const auto text = juce::String::fromUTF8 (embeddedBeats[i].text);
            list.push_back ({ embeddedBeats[i].file, beatNameOf (text), text });
        }
        // std::sort is not stable, so beats with equal names may come in any order.
        std::sort (list.begin(), list.end(),
                   [] (const BeatText& a, const BeatText& b) { return a.name.compareIgnoreCase (b.name) < 0; });
        return list;
    }();
    return beats;
}

const BeatText* findBuiltInBeat (const juce::String& name)
{
    // The first entry in sorted order whose file name or name matches wins.
    for (const auto& beat : builtInBeats())
        if (name.equalsIgnoreCase (beat.file) || name.equalsIgnoreCase (beat.name))
            return &beat;
    return nullptr;
}
} // namespace greel
