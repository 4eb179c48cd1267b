#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>

namespace greel::cli
{
struct Console;
class DescriptorStream;
class TemporaryFile;

// Where a command's output goes, as Unix tools treat a name (relative to the working folder):
// - a regular file or a new name is written to a temporary file beside it, renamed over it only
//   once complete, with an existing file's mode and owner; a symbolic link is followed and its
//   target written (a dangling link's target is made);
// - a device or a FIFO is written straight through (opening a FIFO waits for its reader);
// - "-" is standard output; from then on whatever the program prints goes to standard error, so
//   that nothing but the data reaches the pipe.
class OutputFile
{
public:
    // The open output, or nullptr with `problem` naming the path and why it cannot be written.
    static std::unique_ptr<OutputFile> open (const std::string& path, std::string& problem);
    // An output never finished leaves the target as it was and no temporary file.
    ~OutputFile();

    juce::OutputStream& stream();
    // Writes out what is buffered and puts a regular file in place, once the command has
    // `written` all it meant to. Returns the problem, naming the path, or an empty string.
    std::string finish (bool written = true);
    // Why writing failed, naming the path (with the system's reason once it has given one).
    std::string problem() const;

private:
    OutputFile (std::string shown, std::string target);

    std::string shown, target; // as the user named it; the file a rename replaces
    std::unique_ptr<TemporaryFile> temporary;
    std::unique_ptr<DescriptorStream> out;
};

// A command's whole output: opens `path`, hands its stream to `write` and finishes it. A name that
// cannot be written is refused (exit 2), a write that fails is a failure (exit 1); 0 when done.
int writeOutput (const Console& console, const std::string& path, const std::function<bool (juce::OutputStream&)>& write);
} // namespace greel::cli
