#pragma once

#include <map>
#include <string>
#include <vector>

namespace greel::cli
{
// "--name value" options and "--flag" switches of one subcommand; repeated options keep every value.
class Args
{
public:
    Args (int argc, char** argv, int first, const std::vector<std::string>& flags);

    bool has (const std::string& name) const;
    std::string get (const std::string& name, const std::string& fallback = {}) const;
    std::vector<std::string> all (const std::string& name) const;
    double number (const std::string& name, double fallback) const;
    long integer (const std::string& name, long fallback) const;
    // The first problem met while reading (an unknown word, a missing value, a bad number).
    const std::string& error() const { return problem; }

private:
    std::multimap<std::string, std::string> values;
    mutable std::string problem;
};

// Prints to stderr and returns 2, the exit code for a wrong call.
int usageError (const std::string& message);
} // namespace greel::cli
