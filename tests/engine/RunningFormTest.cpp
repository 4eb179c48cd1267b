// The product's drum models run on recursive envelopes and phase accumulators; here they are held
// to the straightforward formulas (one exp per envelope, one sin per oscillator, every sample).
#include "engine/Engine.h"
#include "engine/FastMath.h"
#include "tests/support/ReferenceDrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

greel::Hit startedHit (int track, int voice, float decay, float tune, double fs, unsigned seed)
{
    greel::TrackSettings settings;
    settings.voice = voice;
    settings.decay = decay;
    settings.tune = tune;
    greel::Hit hit;
    hit.start (track, 1.0f, settings, fs, nullptr, -1, seed);
    return hit;
}

// Every sample of a hit, the time advanced after each as the engine's voice step does.
std::vector<float> wholeHit (greel::Hit hit, bool reference)
{
    std::vector<float> out;
    while (hit.active)
    {
        out.push_back (reference ? greel::reference::nextDrum (hit) : hit.nextDrum());
        hit.time += 1.0 / hit.sampleRate;
    }
    return out;
}
} // namespace

TEST (RunningForm, EveryModelMatchesItsFormulaOverTheWholeHit)
{
    struct Case { float tune, decay; double fs; };
    const Case cases[] = { { 0.0f, 1.0f, 44100.0 },  { 7.0f, 0.25f, 48000.0 },   { -12.0f, 4.0f, 44100.0 },
                           { 19.0f, 2.0f, 96000.0 }, { -5.0f, 0.6f, 192000.0 }, { 12.0f, 4.0f, 22050.0 } };
    unsigned seed = 1;
    for (const auto& c : cases)
        for (int track = 0; track < 8; ++track)
            for (int voice = 0; voice < 6; ++voice)
            {
                SCOPED_TRACE (testing::Message() << "track " << track << " voice " << voice << " tune " << c.tune
                                                 << " decay " << c.decay << " fs " << c.fs);
                const auto hit = startedHit (track, voice, c.decay, c.tune, c.fs, ++seed);
                const auto fast = wholeHit (hit, false);
                const auto slow = wholeHit (hit, true);
                ASSERT_EQ (fast.size(), slow.size()); // ends on the same sample
                double worst = 0.0;
                for (size_t j = 0; j < fast.size(); ++j)
                    worst = std::max (worst, std::fabs ((double) fast[j] - slow[j]));
                EXPECT_LE (worst, 1e-6);
            }
}

TEST (RunningForm, EngineStretchesMatchTheVoiceStep)
{
    // The engine renders a drum voice a stretch at a time; stepping each sample through the voice
    // step must give the same bits, whatever the stretch boundaries.
    greel::Engine byStretch, bySample;
    for (int v = 0; v < 32; ++v)
    {
        greel::TrackSettings s;
        s.voice = (v + v / 4) % 6;
        s.decay = 0.3f + 0.1f * (float) v;
        s.tone = 0.1f * (float) (v % 9);
        s.pan = 0.05f * (float) (v % 7) - 0.15f;
        byStretch.voices[v].start (v / 4, 0.5f + 0.01f * (float) v, s, 48000.0, nullptr, -1, (unsigned) v + 1);
        bySample.voices[v] = byStretch.voices[v];
    }
    std::vector<float> l1 (20000), r1 (20000), l2 (20000), r2 (20000);
    for (int pos = 0, n = 1; pos < 20000; pos += n, n = (n * 7 + 3) % 700)
    {
        n = std::min (n, 20000 - pos);
        byStretch.render (l1.data() + pos, r1.data() + pos, n);
    }
    for (auto& hit : bySample.voices)
        for (int j = 0; j < 20000 && hit.active; ++j)
            greel::Engine::stepVoice (hit, l2[(size_t) j], r2[(size_t) j]);
    // Voices mix in a different order here, so sums may differ in their last bits.
    for (size_t j = 0; j < l1.size(); ++j)
    {
        ASSERT_NEAR (l1[j], l2[j], 1e-6) << j;
        ASSERT_NEAR (r1[j], r2[j], 1e-6) << j;
    }
    for (int v = 0; v < 32; ++v)
        EXPECT_EQ (byStretch.voices[v].active, bySample.voices[v].active) << v;
}

TEST (RunningForm, FastSineFollowsTheLibrarySine)
{
    double worst = 0.0;
    for (double x = -50.0; x < 50.0; x += 0.001234)
    {
        worst = std::max (worst, std::fabs (greel::fastSine (x) - std::sin (x)));
        ASSERT_EQ (greel::fastSineLanes (x), greel::fastSine (x)) << x; // the branch-free twin
    }
    EXPECT_LE (worst, 1e-11);
    worst = 0.0;
    for (double x = 0.0; x < 1.0e6; x += 9.87654)
        worst = std::max (worst, std::fabs (greel::fastSine (x) - std::sin (x)));
    EXPECT_LE (worst, 1e-11);
}

TEST (RunningForm, SineSignAgreesWithTheLibraryAtTheCrossings)
{
    // Next to every multiple of pi, where rounding decides the sign, and between them.
    for (int k = 0; k < 200000; k += 7)
    {
        const double m = k * pi;
        for (double x : { m, std::nextafter (m, 0.0), std::nextafter (m, 1e9), m + 1e-9, m - 1e-9, m + 0.5 })
            if (x >= 0.0)
                ASSERT_EQ (greel::sineSign (x), std::sin (x) > 0.0 ? 1.0 : -1.0) << x;
    }
}

TEST (RunningForm, FastExpAndTanhFollowTheLibrary)
{
    double worst = 0.0;
    for (double x = -700.0; x < 700.0; x += 0.0137)
        worst = std::max (worst, std::fabs (greel::fastExp (x) / std::exp (x) - 1.0));
    EXPECT_LE (worst, 1e-11);
    // Within a unit of the last float place of tanh worked in extended precision (the library's
    // tanhf itself is off by up to two).
    for (float x = -30.0f; x < 30.0f; x += 0.000731f)
    {
        const long double exact = std::tanh ((long double) x);
        ASSERT_LE (std::fabs ((long double) greel::fastTanh (x) - exact), 1.2e-7L * std::fabs (exact) + 1e-30L) << x;
    }
}
