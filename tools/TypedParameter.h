#pragma once

#include <string>

class GreelAudioProcessor;

namespace greel::cli
{
// Sets a parameter as a person typed it after --set: `value` a number in the parameter's own
// range (switches 0 or 1, choices by index), a choice by the name the screen shows (any case,
// "909-rim" or "909 rim"), or a switch as on/off or true/false. `given` is the whole assignment,
// for the message. Returns the reason it is refused, or an empty string once it is set.
std::string setTypedParameter (GreelAudioProcessor& machine, const std::string& id, const std::string& value,
                               const std::string& given);

// The parameter id a word most likely means, or an empty string: the id itself, a parameter's
// name as hosts show it ("greels" is grow, "steps" is length, "kick-tune" is tune0), or an id
// or name within a slip of it. `exact` tells whether the word is the id.
std::string parameterMeant (const GreelAudioProcessor& machine, const std::string& word, bool& exact);
} // namespace greel::cli
