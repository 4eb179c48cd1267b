#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace greel::cli
{
// Every option that takes a value is declared through these. The help line states what the
// check enforces; the check runs while the words are parsed, and its refusal names the value.
// A value that is itself an option ("--out --bars") is refused as a missing value.
enum class Need
{
    optional,  // the help line states the default, which is the variable's value when declared
    onlyGiven, // optional, with no default: the command does without it
    required
};

CLI::Option* addWhole (CLI::App& app, const std::string& name, long& value, long lowest, long highest,
                       const std::string& help, Need need = Need::optional);
// With `aboveLowest`, the lowest itself is refused ("above 0, at most 600").
CLI::Option* addNumber (CLI::App& app, const std::string& name, double& value, double lowest, double highest,
                        const std::string& help, Need need = Need::optional, bool aboveLowest = false);

// A check of a text value: the reason it is refused, or an empty string.
using TextCheck = std::function<std::string (const std::string&)>;
CLI::Option* addText (CLI::App& app, const std::string& name, std::string& value, const std::string& help,
                      TextCheck check = {}, Need need = Need::optional);
// The same option given any number of times, one value each time.
CLI::Option* addTexts (CLI::App& app, const std::string& name, std::vector<std::string>& values,
                       const std::string& help, TextCheck check = {});

// Checks of paths, relative to the working folder.
std::string fileToWrite (const std::string& path);    // not a folder, in a folder that exists
std::string existingFile (const std::string& path);   // a file that is there
std::string existingFolder (const std::string& path); // a folder that is there

// Only options declared with addTexts may be given more than once.
bool repeatable (const CLI::Option& option);
} // namespace greel::cli
