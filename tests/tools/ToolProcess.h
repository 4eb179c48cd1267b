#pragma once

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace clitest
{
// The built tool, run as a separate program: what a script or a pipe sees of it.
struct ToolRun
{
    int status = -1; // as waitpid gives it
    std::string out, err;

    bool exited (int code) const { return WIFEXITED (status) && WEXITSTATUS (status) == code; }
};

// Starts the tool with `words` in `folder`, its standard output and error to pipes (read ends
// returned), standard input from /dev/null. `withoutDisplay` takes DISPLAY out of its environment.
inline pid_t startTool (const std::vector<std::string>& words, const std::string& folder, int& out, int& err,
                        bool withoutDisplay = false)
{
    int outPipe[2], errPipe[2];
    if (::pipe2 (outPipe, O_CLOEXEC) != 0 || ::pipe2 (errPipe, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2 (&actions, errPipe[1], 2);
    posix_spawn_file_actions_addchdir_np (&actions, folder.c_str());

    std::vector<std::string> all { GREEL_TOOL };
    all.insert (all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& word : all)
        argv.push_back (word.data());
    argv.push_back (nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (! (withoutDisplay && std::string (*e).rfind ("DISPLAY=", 0) == 0))
            env.push_back (*e);
    env.push_back (nullptr);

    // As from a terminal: a test runner started in the background has these ignored.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);
    for (const int signal : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
        sigaddset (&defaults, signal);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    if (::posix_spawn (&pid, all[0].c_str(), &actions, &attributes, argv.data(), env.data()) != 0)
        pid = -1;
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    ::close (outPipe[1]);
    ::close (errPipe[1]);
    out = outPipe[0];
    err = errPipe[0];
    return pid;
}

// Reads both pipes to their ends and waits for the tool.
inline ToolRun finishTool (pid_t pid, int out, int err)
{
    ToolRun run;
    pollfd fds[2] = { { out, POLLIN, 0 }, { err, POLLIN, 0 } };
    std::string* into[2] = { &run.out, &run.err };
    for (int open = 2; open > 0;)
    {
        if (::poll (fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i)
            if (fds[i].fd >= 0 && fds[i].revents != 0)
            {
                char chunk[65536];
                const auto n = ::read (fds[i].fd, chunk, sizeof (chunk));
                if (n > 0)
                    into[i]->append (chunk, (size_t) n);
                else if (n == 0 || errno != EINTR)
                {
                    ::close (fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
    }
    ::waitpid (pid, &run.status, 0);
    return run;
}

inline ToolRun runTool (const std::vector<std::string>& words, const std::string& folder, bool withoutDisplay = false)
{
    int out = -1, err = -1;
    const auto pid = startTool (words, folder, out, err, withoutDisplay);
    if (pid < 0)
        return {};
    return finishTool (pid, out, err);
}
} // namespace clitest
