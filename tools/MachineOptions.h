#pragma once

#include <string>
#include <utility>
#include <vector>

class GreelAudioProcessor;

namespace CLI
{
class App;
class Option;
} // namespace CLI

namespace greel::cli
{
// The options that set up a machine, declared and applied the same way by every command that
// has one. A new option is a field here, a line in addTo and a step in applyTo.
struct MachineOptions
{
    std::string state, beat, pattern, effects;
    std::vector<std::string> sets, samples;
    std::vector<CLI::Option*> declared;

    // Plain parameter values a command starts from, whatever a saved state holds; --set overrides them.
    using Settings = std::vector<std::pair<const char*, float>>;

    void addTo (CLI::App& app);
    // The first machine option on the command line, or an empty string.
    std::string firstGiven() const;

    // Applies --state or --beat, then `settings`, every --set, --pattern, --effects and every
    // --sample, in that order. Returns the first problem, or an empty string when all were applied.
    std::string applyTo (GreelAudioProcessor& machine, const Settings& settings = {}) const;
};

// For an unknown option that names a parameter ("--tempo"): how to set it, or an empty string.
std::string parameterHint (const std::string& word);
} // namespace greel::cli
