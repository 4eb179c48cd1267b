#pragma once

#include <functional>
#include <string>
#include <vector>

// The parsing library stays behind these declarations: only the files that parse include it,
// which keeps the commands quick to build.
namespace CLI
{
class App;
class Option;
} // namespace CLI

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
// `type` names the value in the help line ("FILE", "X,Y"). "--out" may also be spelled "-o".
CLI::Option* addText (CLI::App& app, const std::string& name, const std::string& type, std::string& value,
                      const std::string& help, TextCheck check = {}, Need need = Need::optional);
// The same option given any number of times, one value each time.
CLI::Option* addTexts (CLI::App& app, const std::string& name, const std::string& type,
                       std::vector<std::string>& values, const std::string& help, TextCheck check = {});
CLI::Option* addFlag (CLI::App& app, const std::string& name, bool& value, const std::string& help);

// Relations, shown in the help and enforced while parsing.
void needs (CLI::Option* option, CLI::Option* other);
void excludes (CLI::Option* option, CLI::Option* other);
// A heading the options are listed under in the help.
void group (const std::vector<CLI::Option*>& options, const std::string& heading);
// Text after the options in the command's help.
void footer (CLI::App& app, const std::string& text);
// The first of `options` on the command line, or an empty string.
std::string firstGiven (const std::vector<CLI::Option*>& options);
// Only options declared with addTexts may be given more than once.
bool repeatable (const CLI::Option& option);

// Checks of paths, relative to the working folder.
std::string fileToWrite (const std::string& path);    // not a folder, in a folder that exists
std::string existingFile (const std::string& path);   // a file that is there, not a folder
std::string existingFolder (const std::string& path); // a folder that is there
} // namespace greel::cli
