#include "tools/DescriptorStream.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace greel::cli
{
namespace
{
// Large enough that a render's blocks reach the system in a few big writes.
constexpr size_t capacity = 1 << 16;
} // namespace

DescriptorStream::DescriptorStream (int descriptor) : fd (descriptor), buffer (capacity) {}

DescriptorStream::~DescriptorStream()
{
    if (fd >= 0)
        ::close (fd);
}

bool DescriptorStream::drain()
{
    size_t done = 0;
    while (failure.empty() && done < used)
    {
        const auto n = ::write (fd, buffer.get() + done, used - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failure = n < 0 ? std::strerror (errno) : "nothing could be written";
        else
            done += (size_t) n;
    }
    used = 0;
    return failure.empty();
}

bool DescriptorStream::write (const void* data, size_t bytes)
{
    if (! failure.empty())
        return false;
    written += (juce::int64) bytes;
    const auto* from = static_cast<const char*> (data);
    while (bytes > 0)
    {
        if (used == capacity && ! drain())
            return false;
        const auto chunk = std::min (bytes, capacity - used);
        std::memcpy (buffer.get() + used, from, chunk);
        used += chunk;
        from += chunk;
        bytes -= chunk;
    }
    return true;
}

void DescriptorStream::flush() { drain(); }

bool DescriptorStream::sync()
{
    if (! drain())
        return false;
    // Pipes and character devices cannot be synced; that is not a failure to write them.
    if (::fsync (fd) != 0 && errno != EINVAL && errno != EROFS)
        failure = std::strerror (errno);
    return failure.empty();
}
} // namespace greel::cli
