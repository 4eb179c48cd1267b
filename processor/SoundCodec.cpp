#include "processor/SoundCodec.h"

#include <algorithm>
#include <cmath>

namespace greel
{
namespace
{
// Far above any saved sound (four seconds of stereo at the highest rate is under 9 MiB of text):
// a larger attribute is damage or mischief, and decoding it would only waste memory.
constexpr size_t maxBase64Bytes = size_t (64) << 20;
} // namespace

short toSixteenBit (float x)
{
    if (! std::isfinite (x))
        return 0;
    return (short) std::trunc (std::clamp (x * 32767.0f, -32767.0f, 32767.0f));
}

std::vector<short> toSixteenBit (const std::vector<float>& samples)
{
    std::vector<short> out (samples.size());
    std::transform (samples.begin(), samples.end(), out.begin(), [] (float x) { return toSixteenBit (x); });
    return out;
}

juce::String encodeSound (const std::vector<short>& samples)
{
    std::vector<unsigned char> bytes (samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto v = (unsigned short) samples[i];
        bytes[2 * i] = (unsigned char) (v & 0xff);
        bytes[2 * i + 1] = (unsigned char) (v >> 8);
    }
    return juce::Base64::toBase64 (bytes.data(), bytes.size());
}

std::vector<float> decodeSound (const juce::String& base64, size_t minimumBytes)
{
    if (base64.isEmpty() || base64.getNumBytesAsUTF8() > maxBase64Bytes)
        return {};

    juce::MemoryOutputStream decoded;
    if (! juce::Base64::convertFromBase64 (decoded, base64) || decoded.getDataSize() < minimumBytes)
        return {};

    const auto* bytes = static_cast<const unsigned char*> (decoded.getData());
    std::vector<float> samples (decoded.getDataSize() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto v = (short) (unsigned short) (bytes[2 * i] | (bytes[2 * i + 1] << 8));
        samples[i] = (float) v / 32767.0f;
    }
    return samples;
}
} // namespace greel
