/*
 * Builds the greel command line on CLI11. Each entry of the commands table becomes a subcommand
 * that declares its options and returns the closure that runs it. run checks the command word
 * itself first, so a misspelt command gets a suggestion. It then lets CLI11 parse and, before
 * running the chosen command, refuses stray words and options given twice. Console carries the
 * streams, the command's name and the option spellings the person typed, so refusals (exit 2) and
 * failures (exit 1) quote options as typed.
 */
#include "tools/Cli.h"

#include "tools/Command.h"
#include "tools/MachineOptions.h"
#include "tools/Options.h"
#include "tools/Suggest.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace greel::cli
{
namespace
{
// One subcommand: its word, its line in the help, and the function that declares its options and
// returns its run.
struct Entry
{
    const char* name;
    const char* summary;
    CommandRun (*declare) (CLI::App&);
};

// A new command is a file of its own and a line here.
const Entry commands[] = {
    { "params", "the 73 parameters in host order, with their ranges", paramsCommand },
    { "grow", "the greels one track grows in one bar", growCommand },
    { "hits", "what every track plays, step by step", hitsCommand },
    { "hit", "one drum hit to a WAV file", hitCommand },
    { "render", "the machine playing on its own clock, to a WAV file", renderCommand },
    { "midi", "the beat as a MIDI file, as the editor's MIDI handle makes it", midiCommand },
    { "state", "write a machine's state block, or print a saved one", stateCommand },
    { "beats", "the library's beats, to play with --beat", beatsCommand },
    { "analyse", "how a recording is cut and shared out among the tracks", analyseCommand },
    { "snapshot", "a picture of the machine's screen", snapshotCommand },
    { "icon", "the standalone program's icon", iconCommand },
};

// Each option's names as a person types them ("-o", "--out"), with the option.
std::vector<std::pair<std::string, const CLI::Option*>> spellings (const CLI::App& command)
{
    // Each long name is listed with "--" and each short name with "-", all paired with the same
    // option.
    std::vector<std::pair<std::string, const CLI::Option*>> all;
    for (const auto* option : command.get_options())
    {
        for (const auto& name : option->get_lnames())
            all.emplace_back ("--" + name, option);
        for (const auto& name : option->get_snames())
            all.emplace_back ("-" + name, option);
    }
    return all;
}

// What CLI11 lets through but a dependable tool must not: a word nobody asked for, and an
// option given twice (which of the two would count?).
std::string leftOver (CLI::App& command)
{
    // Because the parser is set to take the last value, a repeat is accepted silently; count()
    // above 1 reveals it, unless the option is meant to repeat.
    for (auto* option : command.get_options())
        if (option->count() > 1 && ! repeatable (*option))
            return option->get_name() + " is given more than once";
    // allow_extras keeps unknown words here instead of CLI11 rejecting them, so they can be
    // reported with a suggestion.
    const auto rest = command.remaining();
    if (rest.empty())
        return {};
    const auto& word = rest.front();
    // A word not starting with '-' is a stray value, not a misspelt option.
    if (word.rfind ("-", 0) != 0)
        return "unexpected word '" + word + "'";
    auto problem = "'" + word + "' is not an option of " + command.get_name();
    std::vector<std::string> options;
    for (const auto& [name, option] : spellings (command))
        options.push_back (name);
    // Only the part before '=' is compared, so "--otu=x.wav" is matched as "--otu".
    auto hint = didYouMean (word.substr (0, word.find ('=')), options);
    // For commands that take --set, a word that matches no option may still be a parameter name,
    // so that hint is tried next.
    if (hint.empty() && command.get_option_no_throw ("--set") != nullptr)
        hint = parameterHint (word);
    return hint.empty() ? problem : problem + "; " + hint;
}

// Messages name an option by its first long name; a person who typed "-o" is answered with "-o"
// (one who typed both spellings is answered with the long one).
std::vector<std::pair<std::string, std::string>> typedNames (const CLI::App& command, int argc, const char* const* argv)
{
    // Words start at argv[2], after the program and the command word.
    std::map<const CLI::Option*, std::set<std::string>> typed;
    for (int i = 2; i < argc; ++i)
    {
        const std::string word = argv[i];
        // Matches "--out", "--out=x", and a short name glued to its value ("-ox.wav"). The word[1]
        // check keeps a long word from passing as a short name.
        for (const auto& [name, option] : spellings (command))
            if (word == name || word.rfind (name + "=", 0) == 0
                || (name.size() == 2 && word.rfind (name, 0) == 0 && word.size() > 2 && word[1] != '-'))
                typed[option].insert (name);
    }
    std::vector<std::pair<std::string, std::string>> renamed;
    // Only an option typed with exactly one spelling, different from its first long name, is
    // renamed; one typed both ways keeps the long name.
    for (const auto& [option, names] : typed)
        if (names.size() == 1 && *names.begin() != option->get_name())
            renamed.emplace_back (option->get_name(), *names.begin());
    return renamed;
}
} // namespace

// Replaces whole names only. If the next character is alphanumeric or '-', the match is part of a
// longer name (such as "--out" inside "--output") and is left alone.
std::string Console::asTyped (std::string text) const
{
    for (const auto& [name, typed] : typedNames)
        for (auto at = text.find (name); at != std::string::npos; at = text.find (name, at + typed.size()))
        {
            const auto next = at + name.size() < text.size() ? text[at + name.size()] : ' ';
            if (std::isalnum ((unsigned char) next) || next == '-')
                continue;
            text.replace (at, name.size(), typed);
        }
    return text;
}

// Same message as fail, but exit code 2 marks a refused call or input.
int Console::refuse (const std::string& why) const
{
    err << "greel " << command << ": " << asTyped (why) << "\n";
    return 2;
}

// Exit code 1: the work itself failed.
int Console::fail (const std::string& why) const
{
    err << "greel " << command << ": " << asTyped (why) << "\n";
    return 1;
}

// The first vsnprintf, on a copy, measures the text, because a va_list can be used only once. The
// +1 is for the terminator, and max(0, ...) turns an encoding error into an empty string.
void Console::print (const char* format, ...) const
{
    va_list args, copy;
    va_start (args, format);
    va_copy (copy, args);
    std::vector<char> text ((size_t) std::max (0, std::vsnprintf (nullptr, 0, format, copy)) + 1);
    va_end (copy);
    std::vsnprintf (text.data(), text.size(), format, args);
    va_end (args);
    out << text.data();
}

int run (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    CLI::App app ("QV Greel's machine on the command line.", "greel");
    app.footer ("greel COMMAND --help lists a command's options and their ranges.\n"
                "Exit codes: 0 done, 1 the work failed, 2 the call or an input was refused.");
    // Repeats are refused after parsing, with a message that says so.
    app.option_defaults()->multi_option_policy (CLI::MultiOptionPolicy::TakeLast);
    // Exactly one subcommand must be named, so run reaches at most one command.
    app.require_subcommand (1);
    app.set_version_flag ("--version", std::string ("greel ") + GREEL_VERSION, "the program's version");

    std::vector<std::pair<CLI::App*, CommandRun>> runs;
    for (const auto& entry : commands)
    {
        auto* command = app.add_subcommand (entry.name, entry.summary);
        // Unknown words are kept rather than rejected, so leftOver can report them with a
        // suggestion.
        command->allow_extras();
        // Every command declares its options before parsing, so all of them are registered; each
        // closure is kept with its subcommand.
        runs.emplace_back (command, entry.declare (*command));
    }

    // With no command at all, the help goes to err as a refusal.
    if (argc < 2)
    {
        err << app.help();
        return 2;
    }
    const std::string first = argv[1];
    std::vector<std::string> names;
    for (const auto& entry : commands)
        names.push_back (entry.name);
    const bool known = std::find (names.begin(), names.end(), first) != names.end();
    // The command word is checked before CLI11 sees it, so a misspelling gets "did you mean"
    // instead of a generic parse error.
    if (first != "-h" && first != "--help" && first != "--version" && ! known)
    {
        const auto hint = didYouMean (first, names);
        err << "greel: '" << first << "' is not a command" << (hint.empty() ? "" : "; " + hint)
            << " (greel --help lists them)\n";
        return 2;
    }

    try
    {
        app.parse (argc, argv);
    }
    catch (const CLI::CallForHelp&)
    {
        out << app.help();
        return 0;
    }
    catch (const CLI::CallForVersion& e)
    {
        out << e.what() << "\n";
        return 0;
    }
    catch (const CLI::ParseError& e)
    {
        // No chosen subcommand means the error came before any command was selected.
        const auto chosen = app.get_subcommands();
        if (chosen.empty())
            return Console { out, err, first }.refuse (e.what());
        const Console console { out, err, chosen.front()->get_name(), typedNames (*chosen.front(), argc, argv) };
        // A misspelt option is why a required one seems missing ("--output x.wav"): say that first.
        const auto problem = dynamic_cast<const CLI::RequiredError*> (&e) != nullptr ? leftOver (*chosen.front()) : "";
        return console.refuse (problem.empty() ? e.what() : problem);
    }

    // The single parsed command runs, but only after stray words and repeated options have been
    // refused.
    for (auto& [command, runCommand] : runs)
        if (command->parsed())
        {
            const Console console { out, err, command->get_name(), typedNames (*command, argc, argv) };
            if (const auto problem = leftOver (*command); ! problem.empty())
                return console.refuse (problem);
            return runCommand (console);
        }
    return 2; // unreachable: the parse above requires a command
}
} // namespace greel::cli
