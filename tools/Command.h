#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace CLI
{
class App;
} // namespace CLI

namespace greel::cli
{
// Where a command prints, and how it stops: a refusal (exit 2) is a call or an input the command
// will not take; a failure (exit 1) is work it could not finish. Both name the command.
struct Console
{
    std::ostream& out;
    std::ostream& err;
    std::string command;
    // Option names as the person typed them, where that differs from the first long name
    // (--out given as -o): messages say what was typed.
    std::vector<std::pair<std::string, std::string>> typedNames = {};

    int refuse (const std::string& why) const;
    int fail (const std::string& why) const;
    std::string asTyped (std::string text) const;
    // printf-style text to `out`.
    void print (const char* format, ...) const __attribute__ ((format (printf, 2, 3)));
};

// A subcommand declares its options on `app` and returns what runs once they are parsed and checked.
using CommandRun = std::function<int (const Console&)>;

CommandRun paramsCommand (CLI::App& app);
CommandRun growCommand (CLI::App& app);
CommandRun hitsCommand (CLI::App& app);
CommandRun hitCommand (CLI::App& app);
CommandRun renderCommand (CLI::App& app);
CommandRun midiCommand (CLI::App& app);
CommandRun stateCommand (CLI::App& app);
CommandRun beatsCommand (CLI::App& app);
CommandRun analyseCommand (CLI::App& app);
CommandRun snapshotCommand (CLI::App& app);
CommandRun iconCommand (CLI::App& app);
} // namespace greel::cli
