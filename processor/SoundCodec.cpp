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

// Standard Base64 with the framework's own acceptance rules (groups of four, "=" only in the
// last two places of a group), decoded straight into a sized buffer: restoring a project with
// eight sounds spends much of its time here.
bool decodeBase64 (const char* text, size_t length, std::vector<unsigned char>& out)
{
    if (length % 4 != 0)
        return false;
    out.resize (length / 4 * 3);
    size_t written = 0;
    for (size_t g = 0; g < length; g += 4)
    {
        unsigned char data[4];
        for (int i = 0; i < 4; ++i)
        {
            const auto c = (unsigned char) text[g + (size_t) i];
            if (c >= 'A' && c <= 'Z')
                data[i] = (unsigned char) (c - 'A');
            else if (c >= 'a' && c <= 'z')
                data[i] = (unsigned char) (c - 'a' + 26);
            else if (c >= '0' && c <= '9')
                data[i] = (unsigned char) (c - '0' + 52);
            else if (c == '+')
                data[i] = 62;
            else if (c == '/')
                data[i] = 63;
            else if (c == '=' && i >= 2)
                data[i] = 64;
            else
                return false;
        }
        out[written++] = (unsigned char) ((data[0] << 2) | (data[1] >> 4));
        if (data[2] < 64)
        {
            out[written++] = (unsigned char) ((data[1] << 4) | (data[2] >> 2));
            if (data[3] < 64)
                out[written++] = (unsigned char) ((data[2] << 6) | data[3]);
        }
    }
    out.resize (written);
    return true;
}
} // namespace

short toSixteenBit (float x)
{
    if (! std::isfinite (x))
        return 0;
    return (short) std::clamp (x * 32767.0f, -32767.0f, 32767.0f); // the cast truncates toward zero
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

    std::vector<unsigned char> decoded;
    if (! decodeBase64 (base64.toRawUTF8(), base64.getNumBytesAsUTF8(), decoded) || decoded.size() < minimumBytes)
        return {};

    const auto* bytes = decoded.data();
    std::vector<float> samples (decoded.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto v = (short) (unsigned short) (bytes[2 * i] | (bytes[2 * i + 1] << 8));
        samples[i] = (float) v / 32767.0f;
    }
    return samples;
}
} // namespace greel
