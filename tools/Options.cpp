/*
 * Declares command-line options through CLI11 and keeps the parsing library behind these
 * functions. Every value goes through validator, which first refuses a value that looks like the
 * next option and then runs the option's own check. Help lines gain the allowed range, and for
 * Need::optional the default taken from the variable at declaration time. The path checks resolve
 * against the working folder at the moment they run.
 */
#include "tools/Options.h"

#include <CLI/CLI.hpp>
#include <juce_core/juce_core.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace greel::cli
{
namespace
{
// Stream formatting drops trailing zeros: 0.35 shows as "0.35" and 1.0 as "1".
std::string show (double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string inQuotes (const std::string& text) { return "'" + text + "'"; }

juce::File resolve (const std::string& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); }

// Runs `check` on each value, after refusing a value that is really the next option.
CLI::Validator validator (TextCheck check)
{
    return CLI::Validator (
        [check = std::move (check)] (std::string& text) -> std::string
        {
            // Tests for a "--" prefix, so in "--out --bars" the value "--bars" is refused. A
            // single-dash value such as "-1" passes on to the check.
            if (text.rfind ("--", 0) == 0)
                return "needs a value, but the next word is the option " + inQuotes (text);
            return check ? check (text) : std::string();
        },
        "");
}

// The type name labels the value in the help. Need::onlyGiven and Need::optional both leave the
// option optional here, and differ only in whether defaultText adds a default.
CLI::Option* finish (CLI::Option* option, const std::string& type, Need need)
{
    option->type_name (type);
    option->required (need == Need::required);
    return option;
}

std::string defaultText (const std::string& fallback, Need need)
{
    return need == Need::optional ? ", default " + fallback : std::string();
}
} // namespace

CLI::Option* addWhole (CLI::App& app, const std::string& name, long& value, long lowest, long highest,
                       const std::string& help, Need need)
{
    const auto wanted = "a whole number from " + std::to_string (lowest) + " to " + std::to_string (highest);
    auto check = [=] (const std::string& text) -> std::string
    {
        // Errno is reset so that an overflow, reported by strtol as ERANGE, is caught. A non-null
        // end pointer catches trailing text such as "12x", and empty text is refused outright.
        // With a range of 4..16, "17" is refused.
        char* end = nullptr;
        errno = 0;
        const long number = std::strtol (text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || errno != 0 || number < lowest || number > highest)
            return inQuotes (text) + " is not " + wanted;
        return {};
    };
    // Runs only after the check has passed, so strtol here sees a valid whole number. The variable
    // is captured by reference and must outlive parsing.
    auto* option = app.add_option_function<std::string> (
        name, [&value] (const std::string& text) { value = std::strtol (text.c_str(), nullptr, 10); },
        help + " (" + std::to_string (lowest) + ".." + std::to_string (highest) + defaultText (std::to_string (value), need) + ")");
    option->check (validator (check));
    return finish (option, "N", need);
}

CLI::Option* addNumber (CLI::App& app, const std::string& name, double& value, double lowest, double highest,
                        const std::string& help, Need need, bool aboveLowest)
{
    const auto wanted = aboveLowest ? "a number above " + show (lowest) + ", at most " + show (highest)
                                    : "a number from " + show (lowest) + " to " + show (highest);
    auto check = [=] (const std::string& text) -> std::string
    {
        char* end = nullptr;
        const double number = std::strtod (text.c_str(), &end);
        // With aboveLowest and a range of 0..600, "0" is refused and "600" is accepted.
        const bool inside = aboveLowest ? number > lowest && number <= highest : number >= lowest && number <= highest;
        // strtod accepts "inf" and "nan", so isfinite refuses them here.
        if (text.empty() || *end != '\0' || ! std::isfinite (number) || ! inside)
            return inQuotes (text) + " is not " + wanted;
        return {};
    };
    const auto range = (aboveLowest ? " (above " + show (lowest) + ", at most " + show (highest)
                                    : " (" + show (lowest) + ".." + show (highest))
                       + defaultText (show (value), need) + ")";
    auto* option = app.add_option_function<std::string> (
        name, [&value] (const std::string& text) { value = std::strtod (text.c_str(), nullptr); }, help + range);
    option->check (validator (check));
    return finish (option, "X", need);
}

CLI::Option* addText (CLI::App& app, const std::string& name, const std::string& type, std::string& value,
                      const std::string& help, TextCheck check, Need need)
{
    // Every command's output also answers to the short spelling Unix tools give it.
    auto* option = app.add_option (name == "--out" ? "-o,--out" : name, value, help);
    option->check (validator (std::move (check)));
    return finish (option, type, need);
}

CLI::Option* addTexts (CLI::App& app, const std::string& name, const std::string& type,
                       std::vector<std::string>& values, const std::string& help, TextCheck check)
{
    auto* option = app.add_option (name, values, help + " (repeatable)");
    // expected(1) takes one value per occurrence, and TakeAll keeps every occurrence. repeatable
    // tests for exactly this policy.
    option->expected (1)->multi_option_policy (CLI::MultiOptionPolicy::TakeAll);
    option->check (validator (std::move (check)));
    return finish (option, type, Need::optional);
}

CLI::Option* addFlag (CLI::App& app, const std::string& name, bool& value, const std::string& help)
{
    return app.add_flag (name, value, help);
}

void needs (CLI::Option* option, CLI::Option* other) { option->needs (other); }

void excludes (CLI::Option* option, CLI::Option* other) { option->excludes (other); }

void group (const std::vector<CLI::Option*>& options, const std::string& heading)
{
    for (auto* option : options)
        option->group (heading);
}

void footer (CLI::App& app, const std::string& text) { app.footer (text); }

// Returns the name of the first option in the vector's order that was counted at least once.
std::string firstGiven (const std::vector<CLI::Option*>& options)
{
    for (const auto* option : options)
        if (option->count() > 0)
            return option->get_name();
    return {};
}

bool repeatable (const CLI::Option& option)
{
    return option.get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
}

// An empty path is refused before resolving. The parent must already be a folder, because nothing
// is created here.
std::string fileToWrite (const std::string& path)
{
    if (path.empty())
        return "needs a file name";
    const auto file = resolve (path);
    if (file.isDirectory())
        return inQuotes (path) + " is a folder; name a file to write";
    if (! file.getParentDirectory().isDirectory())
        return "there is no folder " + inQuotes (file.getParentDirectory().getFullPathName().toStdString()) + " to write "
               + inQuotes (path) + " in";
    return {};
}

std::string existingFile (const std::string& path)
{
    // The folder case is tested first so that it gets its own message rather than "there is no
    // file".
    if (resolve (path).isDirectory())
        return inQuotes (path) + " is a folder; name a file";
    return resolve (path).existsAsFile() ? std::string() : "there is no file " + inQuotes (path);
}

std::string existingFolder (const std::string& path)
{
    return resolve (path).isDirectory() ? std::string() : "there is no folder " + inQuotes (path);
}
} // namespace greel::cli
