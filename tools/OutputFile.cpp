#include "tools/OutputFile.h"

#include "tools/Command.h"
#include "tools/DescriptorStream.h"
#include "tools/TemporaryFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace greel::cli
{
namespace
{
std::string inQuotes (const std::string& text) { return "'" + text + "'"; }

std::string folderOf (const std::string& path) { return path.substr (0, path.rfind ('/') + 1); }

// The name a chain of symbolic links ends at, whether or not anything is there yet.
bool followLinks (std::string& path)
{
    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat st {};
        if (::lstat (path.c_str(), &st) != 0 || ! S_ISLNK (st.st_mode))
            return true;
        char link[PATH_MAX + 1];
        const auto n = ::readlink (path.c_str(), link, PATH_MAX);
        if (n < 0)
            return false;
        link[n] = '\0';
        path = link[0] == '/' ? std::string (link) : folderOf (path) + link;
    }
    errno = ELOOP;
    return false;
}
} // namespace

OutputFile::OutputFile (std::string shownName, std::string targetName)
    : shown (std::move (shownName)), target (std::move (targetName))
{
}

OutputFile::~OutputFile() = default;

std::unique_ptr<OutputFile> OutputFile::open (const std::string& path, std::string& problem)
{
    const auto cannot = [&] (const std::string& why)
    {
        problem = "cannot write " + inQuotes (path) + ": " + why;
        return nullptr;
    };

    if (path == "-")
    {
        if (::isatty (STDOUT_FILENO) != 0)
            return cannot ("standard output is a terminal; pipe it to a program or name a file");
        // The data keeps the pipe; everything printed from here on goes where errors go.
        std::cout.flush();
        std::fflush (stdout);
        const int data = ::fcntl (STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (data < 0 || ::dup2 (STDERR_FILENO, STDOUT_FILENO) < 0)
            return cannot (std::strerror (errno));
        std::unique_ptr<OutputFile> output (new OutputFile (path, {}));
        output->out = std::make_unique<DescriptorStream> (data);
        return output;
    }

    auto full = juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName().toStdString();
    struct stat st {};
    const bool exists = ::stat (full.c_str(), &st) == 0;
    if (exists)
    {
        if (S_ISDIR (st.st_mode))
            return cannot ("it is a folder; name a file to write");
        if (! S_ISREG (st.st_mode))
        {
            // A device or a FIFO takes the bytes as they come; nothing is renamed over it.
            const int fd = ::open (full.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return cannot (std::strerror (errno));
            std::unique_ptr<OutputFile> output (new OutputFile (path, {}));
            output->out = std::make_unique<DescriptorStream> (fd);
            return output;
        }
        char real[PATH_MAX + 1];
        if (::realpath (full.c_str(), real) == nullptr)
            return cannot (std::strerror (errno));
        full = real;
        // A file the user may not write stays as it is, as the shell's '>' would leave it.
        if (::access (full.c_str(), W_OK) != 0)
            return cannot (std::strerror (errno));
    }
    else if (errno != ENOENT || ! followLinks (full))
        return cannot (std::strerror (errno));

    auto temporary = std::make_unique<TemporaryFile> (full);
    if (! temporary->problem().empty())
        return cannot ("no new file can be made in " + inQuotes (folderOf (full)) + " (" + temporary->problem() + ")");
    std::unique_ptr<OutputFile> output (new OutputFile (path, full));
    output->out = std::make_unique<DescriptorStream> (temporary->takeDescriptor());
    output->temporary = std::move (temporary);
    if (exists)
    {
        // The new file takes the old one's place with its owner and mode (owner first: a change
        // of owner clears the set-id bits). Only root may give a file away; others make it theirs.
        const int fd = output->out->descriptor();
        if ((::fchown (fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) || ::fchmod (fd, st.st_mode & 07777) != 0)
            return cannot (std::strerror (errno));
    }
    return output;
}

juce::OutputStream& OutputFile::stream() { return *out; }

std::string OutputFile::problem() const
{
    const auto& why = out->problem();
    return "cannot write " + inQuotes (shown) + (why.empty() ? std::string() : ": " + why);
}

std::string OutputFile::finish (bool written)
{
    if (! written || ! out->sync())
        return problem();
    if (temporary != nullptr)
        if (const auto why = temporary->moveOver (target); ! why.empty())
            return "cannot write " + inQuotes (shown) + ": " + why;
    out.reset(); // a reader of a pipe sees the end now
    return {};
}

int writeOutput (const Console& console, const std::string& path, const std::function<bool (juce::OutputStream&)>& write)
{
    std::string problem;
    auto output = OutputFile::open (path, problem);
    if (output == nullptr)
        return console.refuse (problem);
    if (const auto failed = output->finish (write (output->stream())); ! failed.empty())
        return console.fail (failed);
    return 0;
}
} // namespace greel::cli
