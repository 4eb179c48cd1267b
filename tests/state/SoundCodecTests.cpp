/*
 * Checks the Base64 sound codec against the framework's decoder, both for which texts are accepted
 * and for the samples they give, and through a full 16-bit round trip.
 */
#include "processor/SoundCodec.h"

#include <gtest/gtest.h>

namespace
{
// The framework's reader is the reference for which texts count as Base64.
std::vector<float> viaFramework (const juce::String& text)
{
    juce::MemoryOutputStream decoded;
    if (! juce::Base64::convertFromBase64 (decoded, text))
        return {};
    const auto* bytes = static_cast<const unsigned char*> (decoded.getData());
    std::vector<float> samples (decoded.getDataSize() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (short) (unsigned short) (bytes[2 * i] | (bytes[2 * i + 1] << 8)) / 32767.0f;
    return samples;
}
} // namespace

TEST (SoundCodec, DecodesExactlyWhatTheFrameworkAccepts)
{
    const char* texts[] = { "AAAA", "AQID", "/+8=", "//7//Q==", "AQ==", "A===", "====", "AB=C", "AB=CAQID",
                            "AQIDBA", "AQ-D", "AQ D", "\xc3\xa9\xc3\xa9", "AAAAAAAA====", "+/+/", "zz" };
    for (const char* text : texts)
    {
        const juce::String s = juce::String::fromUTF8 (text);
        EXPECT_EQ (greel::decodeSound (s, 0), viaFramework (s)) << text;
    }
}

TEST (SoundCodec, RoundTripsEverySixteenBitValue)
{
    std::vector<short> all;
    // -32767 to 32767, 65,535 values; -32768 is left out.
    for (int v = -32767; v <= 32767; ++v)
        all.push_back ((short) v);
    const auto decoded = greel::decodeSound (greel::encodeSound (all), 128);
    ASSERT_EQ (decoded.size(), all.size());
    EXPECT_EQ (greel::toSixteenBit (decoded), all);
    EXPECT_EQ (greel::toSixteenBit (-1.5f), -32767);
    // 0.99999 × 32767 is about 32766.67, and the expected 32766 means the fraction is dropped
    // rather than rounded.
    EXPECT_EQ (greel::toSixteenBit (0.99999f), 32766);
}
