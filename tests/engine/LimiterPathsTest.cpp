// The limiter's loops over samples are built for plain x86-64 and for AVX2 (LimiterTests hold the
// one this processor picks to a scan of the window): both must give the same bits.
#include "engine/Limiter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

TEST (LimiterPaths, PlainAndWideGiveTheSameBits)
{
    if (! greel::lanes::available (greel::lanes::VectorPath::wide))
        GTEST_SKIP() << "this processor has no AVX2";
    // Quiet stretches, loud bursts that move the gain and let it climb back, a NaN and an infinity,
    // in blocks of uneven sizes, some through the silence path.
    const int n = 60000;
    std::vector<float> left (n), right (n);
    uint32_t x = 3;
    for (int i = 0; i < n; ++i)
    {
        x = x * 1664525u + 1013904223u;
        const int phase = i % 9000;
        const float level = phase < 300 ? 2.5f : phase < 4000 ? 0.6f : phase < 6000 ? 0.0f : 0.95f;
        left[(size_t) i] = level == 0.0f ? 0.0f : level * ((float) (x >> 8) / 8388608.0f - 1.0f);
        right[(size_t) i] = level == 0.0f ? 0.0f : -0.8f * left[(size_t) i];
    }
    left[20100] = std::numeric_limits<float>::quiet_NaN();
    right[41000] = std::numeric_limits<float>::infinity();
    for (double rate : { 44100.0, 6000.0 })
    {
        greel::Limiter plain, wide;
        plain.prepare (rate);
        wide.prepare (rate);
        plain.vectorPath = greel::lanes::VectorPath::baseline;
        wide.vectorPath = greel::lanes::VectorPath::wide;
        auto plainLeft = left, plainRight = right, wideLeft = left, wideRight = right;
        for (int pos = 0, size = 1; pos < n; pos += size, size = size % 300 + 13)
        {
            const int count = std::min (size, n - pos);
            const bool zeros = (pos / 9000) % 2 == 0 && pos % 9000 >= 4000 && pos % 9000 + count <= 6000;
            for (auto* limiter : { &plain, &wide })
            {
                float* l = (limiter == &plain ? plainLeft : wideLeft).data() + pos;
                float* r = (limiter == &plain ? plainRight : wideRight).data() + pos;
                if (zeros)
                    limiter->processSilence (l, r, count);
                else
                    limiter->process (l, r, count);
            }
        }
        for (int i = 0; i < n; ++i)
        {
            uint64_t a, b;
            const float pa[2] = { plainLeft[(size_t) i], plainRight[(size_t) i] };
            const float pb[2] = { wideLeft[(size_t) i], wideRight[(size_t) i] };
            std::memcpy (&a, pa, sizeof a);
            std::memcpy (&b, pb, sizeof b);
            ASSERT_EQ (a, b) << rate << " " << i;
        }
    }
}
