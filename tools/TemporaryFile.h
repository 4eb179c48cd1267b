#pragma once

#include <string>
#include <utility>

namespace greel::cli
{
// The temporary file a regular file is written through, beside its target. While it exists,
// SIGINT, SIGTERM and SIGHUP remove it before the program dies of that signal (so a shell still
// sees 130, 143 or 129); a signal the program was started ignoring (nohup) stays ignored. The tool
// writes one file at a time, so one temporary is registered at a time.
class TemporaryFile
{
public:
    // Creates a new, empty file beside `target`, as a new file there would be made (its mode
    // follows the umask). On failure problem() names the system's reason.
    explicit TemporaryFile (const std::string& target);
    ~TemporaryFile(); // removes the file unless it was put in place
    TemporaryFile (const TemporaryFile&) = delete;
    TemporaryFile& operator= (const TemporaryFile&) = delete;

    // The open file, once, for the caller to own and close; -1 when it could not be made.
    int takeDescriptor() noexcept { return std::exchange (fd, -1); }
    const std::string& path() const noexcept { return name; }
    const std::string& problem() const noexcept { return failure; }

    // Renames the file over `target`; afterwards nothing removes it. Returns the system's reason
    // for a failure, or an empty string.
    std::string moveOver (const std::string& target);

private:
    int fd = -1;
    bool pending = false; // made, and neither removed nor put in place
    std::string name, failure;
};
} // namespace greel::cli
