#pragma once

#include "tools/Args.h"

#include <string>

class GreelAudioProcessor;

namespace greel::cli
{
// Sets up a machine from the shared options, in this order: --state FILE (a saved block),
// every --set id=value (plain value in the parameter's own range; bools 0/1, choices by index),
// --pattern HEX256, --effects HEX128, and every --sample T=FILE. Returns the first problem,
// or an empty string when all were applied.
std::string applyMachineOptions (const Args& args, GreelAudioProcessor& machine);

// One line per option, for usage texts.
extern const char* const machineOptionsHelp;
} // namespace greel::cli
