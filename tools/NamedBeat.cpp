#include "tools/NamedBeat.h"

#include "processor/BuiltInBeats.h"
#include "tools/Options.h"
#include "tools/Suggest.h"

namespace greel::cli
{
std::string namedBeat (const std::string& word, juce::String& text)
{
    const juce::String name (word);
    const bool fileName = name.endsWithIgnoreCase (".beat");
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name);
    if (fileName && file.exists())
    {
        if (auto problem = existingFile (word); ! problem.empty())
            return problem;
        text = file.loadFileAsString();
        return {};
    }
    const auto bare = fileName ? name.dropLastCharacters (5) : name;
    if (const auto* beat = findBuiltInBeat (bare))
    {
        text = beat->text;
        return {};
    }
    std::vector<std::string> known;
    for (const auto& beat : builtInBeats())
        known.insert (known.end(), { beat.file.toStdString(), beat.name.toStdString() });
    const auto hint = didYouMean (bare.toStdString(), known);
    return "'" + word + "' is not a beat of the library" + (hint.empty() ? "" : "; " + hint)
           + " (greel beats lists them)";
}
} // namespace greel::cli
