#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace greel::cli
{
// A juce::OutputStream over a file descriptor it owns: a regular file, a device, a FIFO or a
// pipe alike. Bytes are gathered and handed to the system in large writes; the first failure
// is kept (with the system's reason) and every write after it fails too. It never seeks, so a
// writer that needs to go back (juce's WAV writer) cannot use it.
class DescriptorStream final : public juce::OutputStream
{
public:
    explicit DescriptorStream (int descriptor);
    ~DescriptorStream() override; // closes the descriptor; what was not flushed is lost

    bool write (const void* data, size_t bytes) override;
    void flush() override;
    juce::int64 getPosition() override { return written; }
    bool setPosition (juce::int64) override { return false; }

    // Flushes, then makes the bytes durable where the descriptor allows it (fsync).
    bool sync();
    int descriptor() const noexcept { return fd; }
    // The system's reason for the first failure, or an empty string.
    const std::string& problem() const noexcept { return failure; }

private:
    bool drain();

    int fd;
    juce::int64 written = 0;
    juce::HeapBlock<char> buffer;
    size_t used = 0;
    std::string failure;
};
} // namespace greel::cli
