/*
 * Turns the word given after --beat into beat text. A name ending in ".beat" that is a file in the
 * working folder is read from disk. Otherwise the word, without ".beat", is looked up in the
 * library. Failing both, it returns a refusal naming the nearest library beat's file name.
 */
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
    // A ".beat" name that is not a file here falls through to the library lookup.
    if (fileName && file.exists())
    {
        if (auto problem = existingFile (word); ! problem.empty())
            return problem;
        text = file.loadFileAsString();
        return {};
    }
    // Five characters is the length of ".beat", so "funk.beat" becomes "funk".
    const auto bare = fileName ? name.dropLastCharacters (5) : name;
    if (const auto* beat = findBuiltInBeat (bare))
    {
        text = beat->text;
        return {};
    }
    // Near a beat's file name or its name, the answer is the file name: one word to type.
    std::vector<std::string> known;
    for (const auto& beat : builtInBeats())
        known.insert (known.end(), { beat.file.toStdString(), beat.name.toStdString() });
    const auto meant = closestWord (bare.toStdString(), known);
    // closestWord may return a beat's name or its file name, and both lead back to the same beat,
    // whose file name is then offered.
    const auto* beat = meant.empty() ? nullptr : findBuiltInBeat (meant);
    return "'" + word + "' is not a beat of the library"
           + (beat == nullptr ? "" : "; did you mean " + beat->file.toStdString() + "?") + " (greel beats lists them)";
}
} // namespace greel::cli
