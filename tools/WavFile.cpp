/*
 * Writes a stereo WAV stream front to back. The constructor emits the full header for a frame
 * count given in advance. write then converts float frames into little-endian samples through a
 * fixed buffer: dithered 16-bit PCM, 24-bit PCM or 32-bit float. The header switches to RF64 with
 * a ds64 chunk when sizes outgrow 32 bits, and complete() compares frames written with the
 * promised count.
 */
#include "tools/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace greel::cli
{
namespace
{
constexpr uint16_t pcm = 1, ieeeFloat = 3, extensible = 0xfffe;
constexpr uint32_t frontLeftRight = 0x3;

// Collects the header in memory so it goes out in one write. The framework stream's writeShort,
// writeInt and writeInt64 write little-endian.
struct Header
{
    juce::MemoryOutputStream bytes;

    void tag (const char* name) { bytes.write (name, 4); }
    void u16 (uint16_t v) { bytes.writeShort ((short) v); }
    void u32 (uint32_t v) { bytes.writeInt ((int) v); }
    void u64 (uint64_t v) { bytes.writeInt64 ((juce::int64) v); }
};

void writeHeader (juce::OutputStream& out, double rate, int bits, uint64_t frames)
{
    // Two channels times the bytes per sample: 24 bits gives 6 bytes a frame, so 1,000 frames make
    // 6,000 data bytes.
    const uint32_t blockAlign = 2 * (uint32_t) bits / 8;
    const auto sampleRate = (uint32_t) std::lround (rate);
    const uint64_t dataBytes = frames * blockAlign;
    // What every reader takes (sox among them, which warns at anything else): plain PCM at 16
    // bits, WAVE_FORMAT_EXTENSIBLE PCM at 24, IEEE float with an empty extension at 32; every
    // format but plain PCM with a fact chunk.
    const bool isFloat = bits == 32, isExtensible = bits == 24;
    // The fmt body is 16 bytes for plain PCM, 18 for float (adding a zero extension size), and 40
    // for the extensible form with its 22 extra bytes.
    const uint32_t fmtBytes = isExtensible ? 40 : (isFloat ? 18 : 16);
    const uint64_t factBytes = bits > 16 ? 12 : 0;
    const uint64_t ds64Bytes = 8 + 28;
    // Counts everything after the RIFF chunk's own 8 bytes: "WAVE", the fmt chunk and its header,
    // any fact chunk, the data header and the data.
    const uint64_t riffBytes = 4 + (8 + fmtBytes) + factBytes + 8 + dataBytes;
    // Example: 716,000,000 frames at 24 bits are 4,296,000,000 data bytes, past 4,294,967,295, so
    // the file is written as RF64.
    const bool rf64 = riffBytes + ds64Bytes > 0xffffffffu;
    constexpr uint32_t seeDs64 = 0xffffffffu;

    Header h;
    h.tag (rf64 ? "RF64" : "RIFF");
    h.u32 (rf64 ? seeDs64 : (uint32_t) riffBytes);
    h.tag ("WAVE");
    if (rf64)
    {
        h.tag ("ds64");
        h.u32 (28);
        // The ds64 chunk carries the true 64-bit sizes, and its RIFF size includes the ds64 chunk
        // itself.
        h.u64 (riffBytes + ds64Bytes);
        h.u64 (dataBytes);
        h.u64 (frames);
        h.u32 (0); // no table of other large chunks
    }
    h.tag ("fmt ");
    h.u32 (fmtBytes);
    h.u16 (isExtensible ? extensible : (isFloat ? ieeeFloat : pcm));
    h.u16 (2);
    h.u32 (sampleRate);
    // Byte rate is rate times blockAlign: 48000 × 4 = 192000 at 16 bits.
    h.u32 (sampleRate * blockAlign);
    h.u16 ((uint16_t) blockAlign);
    h.u16 ((uint16_t) bits);
    if (isExtensible)
    {
        h.u16 (22);
        h.u16 ((uint16_t) bits); // every bit is valid
        h.u32 (frontLeftRight);
        // The sub-format GUID: the format tag, then the fixed tail every KSDATAFORMAT_SUBTYPE shares.
        h.u16 (pcm);
        const unsigned char tail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        h.bytes.write (tail, sizeof (tail));
    }
    else if (isFloat)
        h.u16 (0);
    if (factBytes > 0)
    {
        h.tag ("fact");
        h.u32 (4);
        // The fact chunk holds the frame count, or all ones when ds64 has it.
        h.u32 (rf64 ? seeDs64 : (uint32_t) frames);
    }
    h.tag ("data");
    h.u32 (rf64 ? seeDs64 : (uint32_t) dataBytes);
    out.write (h.bytes.getData(), h.bytes.getDataSize());
}

// Little-endian, whatever the machine's own order.
void putInteger (char* at, uint32_t value, int bytes)
{
    // Example: value 0x00123456 with 3 bytes writes 56 34 12. A negative sample cast to uint32_t
    // keeps its low bytes, so -1 at 24 bits becomes ff ff ff.
    for (int b = 0; b < bytes; ++b)
        at[b] = (char) (value >> (8 * b));
}
} // namespace

WavWriter::WavWriter (juce::OutputStream& stream, double rate, int bitsPerSample, uint64_t length)
    : out (stream), bits (bitsPerSample), frames (length)
{
    jassert (takesBits (bits));
    writeHeader (out, rate, bits, frames);
}

float WavWriter::dither() noexcept
{
    // Triangular noise of one step either way: the sum of two uniform values (xorshift32).
    const auto next = [this]
    {
        // Xorshift steps; a nonzero state never becomes zero, so the starting seed keeps it
        // running.
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // The top 24 bits scaled into [0, 1). The difference of two such draws lies in (-1, 1)
        // with a triangular spread.
        return (float) (noise >> 8) * (1.0f / 16777216.0f);
    };
    return next() - next();
}

bool WavWriter::write (const float* left, const float* right, int count)
{
    // An overrunning call is refused before anything is written. written advances before the bytes
    // go out.
    if (written + (uint64_t) count > frames)
        return false;
    written += (uint64_t) count;
    const int sampleBytes = bits / 8;
    // Whole frames per 4096-byte buffer: 1024 at 16 bits, 682 at 24 (4092 bytes), and 512 at 32.
    const int perChunk = (int) sizeof (bytes) / (2 * sampleBytes);
    for (int start = 0; start < count; start += perChunk)
    {
        const int n = std::min (perChunk, count - start);
        char* at = bytes;
        for (int i = start; i < start + n; ++i)
            for (const float sample : { left[i], right[i] })
            {
                uint32_t value = 0;
                if (bits == 32)
                    std::memcpy (&value, &sample, 4);
                else if (bits == 24)
                    value = (uint32_t) std::clamp (std::lround (sample * 8388608.0f), -8388608L, 8388607L);
                else
                    value = (uint32_t) std::clamp (std::lround (sample * 32768.0f + dither()), -32768L, 32767L);
                putInteger (at, value, sampleBytes);
                at += sampleBytes;
            }
        if (! out.write (bytes, (size_t) (at - bytes)))
            return false;
    }
    return true;
}
} // namespace greel::cli
