#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace greel::cli
{
// A stereo WAV written front to back, its header first for a length known in advance, so that
// it can go down a pipe: 16-bit PCM with TPDF dither, 24-bit PCM, or 32-bit float; RF64 once
// the file outgrows the 4 GiB a RIFF size can count.
class WavWriter
{
public:
    static bool takesBits (int bits) noexcept { return bits == 16 || bits == 24 || bits == 32; }

    WavWriter (juce::OutputStream& out, double rate, int bits, uint64_t frames);

    // Appends `count` frames; false once the stream fails or more than the header's length comes.
    bool write (const float* left, const float* right, int count);
    // Whether every frame the header promised was written.
    bool complete() const noexcept { return written == frames; }

private:
    float dither() noexcept;

    juce::OutputStream& out;
    const int bits;
    const uint64_t frames;
    uint64_t written = 0;
    uint32_t noise = 0x9e3779b9u; // the dither's own generator: a render's bytes repeat exactly
    char bytes[4096];
};
} // namespace greel::cli
