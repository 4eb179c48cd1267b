// A hit rendered on its own a stretch at a time must give the very bits of the one-sample voice
// step: recordings of hits are compared with rendered hits bit for bit.
#include "engine/Engine.h"
#include "engine/LoneRender.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

uint64_t bitsOf (double x)
{
    uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// The running state that later samples (and the recordings' lengths) depend on.
void expectSameState (const greel::Hit& a, const greel::Hit& b)
{
    EXPECT_EQ (a.active, b.active);
    EXPECT_EQ (a.steps, b.steps);
    EXPECT_EQ (a.noise, b.noise);
    EXPECT_EQ (bitsOf (a.time), bitsOf (b.time));
    EXPECT_EQ (bitsOf (a.phase1), bitsOf (b.phase1));
    EXPECT_EQ (bitsOf (a.smoothLeft), bitsOf (b.smoothLeft));
    for (int k = 0; k < a.decayCount; ++k)
        EXPECT_EQ (bitsOf (a.decays[k].value), bitsOf (b.decays[k].value)) << "envelope " << k;
}
} // namespace

TEST (LoneRender, StretchesGiveTheBitsOfTheVoiceStep)
{
    // Kicks and toms of every voice (one of each a triangle) and the conga on each instruction set,
    // over the whole hit: from its start, and from a few samples in, so that stretches begin off the
    // envelopes' anchors; the stretches are uneven, some a single sample. A long decay at a high
    // rate keeps the hit past many anchors; a short one at a low rate ends it inside a stretch.
    struct Case { float tune, decay; double fs; };
    const Case cases[] = { { 0.0f, 1.0f, 44100.0 }, { 7.0f, 0.25f, 48000.0 }, { -12.0f, 4.0f, 96000.0 }, { 12.0f, 0.1f, 22050.0 } };
    struct Drum { int track, voice; };
    const Drum drums[] = { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 }, { 0, 4 }, { 0, 5 }, { 4, 0 }, { 4, 1 },
                           { 4, 2 }, { 4, 3 }, { 4, 4 }, { 4, 5 }, { 7, 1 } };
    const int stretches[] = { 512, 97, 1, 480, 33, 128, 3, 700 };
    std::vector<greel::lanes::VectorPath> paths { greel::lanes::VectorPath::baseline };
    if (greel::lanes::available (greel::lanes::VectorPath::wide))
        paths.push_back (greel::lanes::VectorPath::wide);
    unsigned seed = 11;
    for (const auto path : paths)
        for (const auto& c : cases)
            for (const auto& d : drums)
                for (const int lead : { 0, 45 })
                {
                    SCOPED_TRACE (testing::Message() << "track " << d.track << " voice " << d.voice << " tune " << c.tune
                                                     << " decay " << c.decay << " fs " << c.fs << " lead " << lead
                                                     << " path " << (int) path);
                    greel::TrackSettings settings;
                    settings.voice = d.voice;
                    settings.decay = c.decay;
                    settings.tune = c.tune;
                    settings.tone = 0.4f;
                    settings.pan = 0.3f;
                    greel::Hit stepped;
                    stepped.start (d.track, 0.7f, settings, c.fs, nullptr, -1, ++seed);
                    ASSERT_LT (stepped.toneCoefficient, 1.0f); // the tone filter is heard
                    float unused = 0.0f;
                    for (int j = 0; j < lead; ++j)
                        greel::Engine::stepVoice (stepped, unused, unused);
                    greel::Hit alone = stepped;
                    std::vector<float> left, right, expectLeft, expectRight;
                    for (int turn = 0; stepped.active || alone.active; ++turn)
                    {
                        const int n = stretches[turn % 8];
                        const size_t at = left.size();
                        for (auto* v : { &left, &right, &expectLeft, &expectRight })
                            v->resize (at + (size_t) n, 0.25f); // the renders add to what is there
                        (d.track == 0 ? greel::lone::kick : d.track == 4 ? greel::lone::tom : greel::lone::conga) (path, alone, left.data() + at, right.data() + at, n);
                        for (int j = 0; j < n && stepped.active; ++j)
                            greel::Engine::stepVoice (stepped, expectLeft[at + (size_t) j], expectRight[at + (size_t) j]);
                        expectSameState (alone, stepped);
                        if (testing::Test::HasFailure())
                            return;
                    }
                    ASSERT_GT (left.size(), 2000u);
                    for (size_t j = 0; j < left.size(); ++j)
                    {
                        ASSERT_EQ (bitsOf (left[j]), bitsOf (expectLeft[j])) << "sample " << j;
                        ASSERT_EQ (bitsOf (right[j]), bitsOf (expectRight[j])) << "sample " << j;
                    }
                }
}
