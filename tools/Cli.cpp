#include "tools/Cli.h"

#include "tools/Command.h"
#include "tools/MachineOptions.h"
#include "tools/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

namespace greel::cli
{
namespace
{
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

// What CLI11 lets through but a dependable tool must not: a word nobody asked for, and an
// option given twice (which of the two would count?).
std::string leftOver (CLI::App& command)
{
    for (auto* option : command.get_options())
        if (option->count() > 1 && ! repeatable (*option))
            return option->get_name() + " is given more than once";
    const auto rest = command.remaining();
    if (rest.empty())
        return {};
    const auto& word = rest.front();
    if (word.rfind ("-", 0) != 0)
        return "unexpected word '" + word + "'";
    auto problem = "'" + word + "' is not an option of " + command.get_name();
    if (command.get_option_no_throw ("--set") != nullptr)
        if (const auto hint = parameterHint (word); ! hint.empty())
            problem += "; " + hint;
    return problem;
}
} // namespace

int Console::refuse (const std::string& why) const
{
    err << "greel " << command << ": " << why << "\n";
    return 2;
}

int Console::fail (const std::string& why) const
{
    err << "greel " << command << ": " << why << "\n";
    return 1;
}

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
    app.require_subcommand (1);

    std::vector<std::pair<CLI::App*, CommandRun>> runs;
    for (const auto& entry : commands)
    {
        auto* command = app.add_subcommand (entry.name, entry.summary);
        command->allow_extras();
        runs.emplace_back (command, entry.declare (*command));
    }

    if (argc < 2)
    {
        err << app.help();
        return 2;
    }
    const std::string first = argv[1];
    const bool known = std::any_of (std::begin (commands), std::end (commands), [&] (const Entry& e) { return first == e.name; });
    if (first != "-h" && first != "--help" && ! known)
    {
        err << "greel: '" << first << "' is not a command (greel --help lists them)\n";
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
    catch (const CLI::ParseError& e)
    {
        const auto chosen = app.get_subcommands();
        return Console { out, err, chosen.empty() ? first : chosen.front()->get_name() }.refuse (e.what());
    }

    for (auto& [command, runCommand] : runs)
        if (command->parsed())
        {
            const Console console { out, err, command->get_name() };
            if (const auto problem = leftOver (*command); ! problem.empty())
                return console.refuse (problem);
            return runCommand (console);
        }
    return 2; // unreachable: the parse above requires a command
}
} // namespace greel::cli
