/*
 * Splits the command words from index first on into named options. Each word must start with two
 * dashes: a name listed in flags takes the value "1", and any other name takes the next word as
 * its value. Repeated names keep every value, which all returns. Parsing never stops on an error;
 * only the first problem is recorded, and number or integer can record one later if no earlier
 * problem exists.
 */
#include "tools/Args.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace greel::cli
{
Args::Args (int argc, char** argv, int first, const std::vector<std::string>& flags)
{
    for (int i = first; i < argc; ++i)
    {
        std::string word = argv[i];
        if (word.rfind ("--", 0) != 0)
        {
            if (problem.empty())
                problem = "unexpected argument '" + word + "'";
            continue;
        }
        auto name = word.substr (2);
        // The next word is taken as the value even if it starts with two dashes, so "--out --json"
        // stores "--json" as the value of out.
        if (std::find (flags.begin(), flags.end(), name) != flags.end())
            values.emplace (name, "1");
        else if (i + 1 < argc)
            values.emplace (name, argv[++i]);
        else if (problem.empty())
            problem = "option '" + word + "' needs a value";
    }
}

bool Args::has (const std::string& name) const { return values.count (name) > 0; }

std::string Args::get (const std::string& name, const std::string& fallback) const
{
    auto it = values.find (name);
    return it == values.end() ? fallback : it->second;
}

std::vector<std::string> Args::all (const std::string& name) const
{
    std::vector<std::string> out;
    auto range = values.equal_range (name);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back (it->second);
    return out;
}

double Args::number (const std::string& name, double fallback) const
{
    if (! has (name))
        return fallback;
    auto text = get (name);
    char* end = nullptr;
    double value = std::strtod (text.c_str(), &end);
    // strtod must consume the whole text: an input such as "1.5x" or an empty value is refused,
    // recorded as the problem and answered with the fallback.
    if (text.empty() || *end != '\0')
    {
        if (problem.empty())
            problem = "--" + name + " wants a number, not '" + text + "'";
        return fallback;
    }
    return value;
}

long Args::integer (const std::string& name, long fallback) const
{
    if (! has (name))
        return fallback;
    auto text = get (name);
    char* end = nullptr;
    long value = std::strtol (text.c_str(), &end, 10);
    if (text.empty() || *end != '\0')
    {
        if (problem.empty())
            problem = "--" + name + " wants a whole number, not '" + text + "'";
        return fallback;
    }
    return value;
}

int usageError (const std::string& message)
{
    std::cerr << "greel: " << message << "\n";
    // Prints the message after the program name and returns 2, which the caller can use as its
    // exit status.
    return 2;
}
} // namespace greel::cli
