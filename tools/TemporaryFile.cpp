#include "tools/TemporaryFile.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace greel::cli
{
namespace
{
const int cleanedOn[] = { SIGINT, SIGTERM, SIGHUP };

// Read by the handler: a fixed buffer and a flag, nothing that allocates or locks.
char registered[PATH_MAX + 1];
volatile sig_atomic_t isRegistered = 0;

extern "C" void removeAndDie (int signal)
{
    if (isRegistered != 0)
        ::unlink (registered);
    // Die of the signal itself, as if nothing had caught it.
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}

void installHandlersOnce()
{
    static const bool installed = []
    {
        for (const int signal : cleanedOn)
        {
            struct sigaction now {}, before {};
            now.sa_handler = removeAndDie;
            sigemptyset (&now.sa_mask);
            for (const int other : cleanedOn)
                sigaddset (&now.sa_mask, other);
            if (::sigaction (signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
                ::sigaction (signal, &now, nullptr);
        }
        return true;
    }();
    (void) installed;
}

// Holds the cleaned-on signals back while the registration and the file disagree.
class Held
{
public:
    Held()
    {
        sigset_t set;
        sigemptyset (&set);
        for (const int signal : cleanedOn)
            sigaddset (&set, signal);
        ::pthread_sigmask (SIG_BLOCK, &set, &before);
    }
    ~Held() { ::pthread_sigmask (SIG_SETMASK, &before, nullptr); }

private:
    sigset_t before;
};

std::string beside (const std::string& target, juce::Random& random)
{
    const auto slash = target.rfind ('/');
    const auto folder = slash == std::string::npos ? std::string() : target.substr (0, slash + 1);
    // Cut so that the name stays within what a folder takes (255 bytes) with what is added to it.
    const auto file = (slash == std::string::npos ? target : target.substr (slash + 1)).substr (0, 200);
    // Hidden, and marked as ours, in case a power cut leaves it.
    return folder + "." + file + "." + juce::String::toHexString (random.nextInt64()).toStdString() + ".greel-part";
}
} // namespace

TemporaryFile::TemporaryFile (const std::string& target)
{
    installHandlersOnce();
    juce::Random random;
    for (int attempt = 0; attempt < 16 && ! pending; ++attempt)
    {
        name = beside (target, random);
        if (name.size() > PATH_MAX)
        {
            failure = std::strerror (ENAMETOOLONG);
            return;
        }
        const Held held;
        fd = ::open (name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int why = errno;
        if (fd >= 0)
        {
            std::memcpy (registered, name.c_str(), name.size() + 1);
            isRegistered = 1;
            pending = true;
        }
        else if (why != EEXIST)
        {
            failure = std::strerror (why);
            return;
        }
    }
    if (! pending)
        failure = std::strerror (EEXIST);
}

TemporaryFile::~TemporaryFile()
{
    if (fd >= 0)
        ::close (fd);
    if (! pending)
        return;
    const Held held;
    ::unlink (name.c_str());
    isRegistered = 0;
}

std::string TemporaryFile::moveOver (const std::string& target)
{
    const Held held;
    if (::rename (name.c_str(), target.c_str()) != 0)
        return std::strerror (errno);
    isRegistered = 0;
    pending = false;
    return {};
}
} // namespace greel::cli
