#pragma once

#include <ostream>

namespace greel::cli
{
// The whole greel command line: parses `argv`, runs the command it names and returns the exit
// code (0 done, 1 the work failed, 2 the call or an input was refused; --help is 0).
int run (int argc, const char* const* argv, std::ostream& out, std::ostream& err);
} // namespace greel::cli
