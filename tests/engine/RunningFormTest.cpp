// The product's drum models run on recursive envelopes and phase accumulators; here they are held
// to the straightforward formulas (one exp per envelope, one sin per oscillator, every sample).
#include "engine/Engine.h"
#include "engine/FastMath.h"
#include "tests/support/ReferenceDrum.h"
#include "tests/support/StartedHit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

using greel::test::startedHit;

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

// The instruction sets the engine can render lanes with on this machine.
std::vector<greel::lanes::VectorPath> paths()
{
    std::vector<greel::lanes::VectorPath> result { greel::lanes::VectorPath::baseline };
    if (greel::lanes::available (greel::lanes::VectorPath::wide))
        result.push_back (greel::lanes::VectorPath::wide);
    else
        std::cout << "this processor has no AVX2: only the plain path is tested\n";
    return result;
}

double largestDifference (const float* a, const std::vector<float>& b)
{
    double worst = 0.0;
    for (size_t j = 0; j < b.size(); ++j)
        worst = std::max (worst, std::fabs ((double) a[j] - b[j]));
    return worst;
}

// Four hits of one track started a few samples apart in one engine, so that they share lanes with
// their anchors out of step; two of them are heard, one on each side, the tone filter open and
// every gain 1, so each side carries that hit's model output alone. The render runs in uneven
// stretches that split exactly where a hit should end.
struct LaneRun
{
    std::vector<float> left, right;
    bool endsOnTime = true;
};

LaneRun renderInLanes (greel::lanes::VectorPath path, const std::vector<greel::Hit>& hits, const std::vector<size_t>& lengths,
                       int heardLeft, int heardRight)
{
    constexpr int stagger = 53;
    auto engine = std::make_unique<greel::Engine>();
    engine->sampleRate = hits[0].sampleRate;
    engine->vectorPath = path;
    std::vector<long> marks;
    long total = 0;
    for (int k = 0; k < 4; ++k)
    {
        const long start = k * stagger, end = start + (long) lengths[(size_t) k];
        marks.insert (marks.end(), { start, end - 1, end });
        total = std::max (total, end + 100);
    }
    LaneRun run;
    run.left.assign ((size_t) total, 0.0f);
    run.right.assign ((size_t) total, 0.0f);
    const int stretches[] = { 97, 480, 33, 1, 256, 700 };
    for (long pos = 0, turn = 0; pos < total; ++turn)
    {
        for (int k = 0; k < 4; ++k)
            if (pos == k * stagger)
            {
                auto& voice = engine->voices[4 * hits[0].track + k];
                voice = hits[(size_t) k];
                voice.toneCoefficient = voice.velocity = 1.0f;
                voice.gainLeft = k == heardLeft ? 1.0f : 0.0f;
                voice.gainRight = k == heardRight ? 1.0f : 0.0f;
            }
        long next = std::min (total, pos + stretches[turn % 6]);
        for (long m : marks)
            if (m > pos && m < next)
                next = m;
        engine->render (run.left.data() + pos, run.right.data() + pos, (int) (next - pos));
        pos = next;
        for (int k = 0; k < 4; ++k)
            if (pos > k * stagger)
            {
                const bool sounding = engine->voices[4 * hits[0].track + k].active;
                const long end = k * stagger + (long) lengths[(size_t) k];
                if (sounding != (pos < end))
                    run.endsOnTime = false;
            }
    }
    return run;
}
} // namespace

TEST (RunningForm, EveryModelMatchesItsFormulaOverTheWholeHit)
{
    // Each hit alone (the one-voice form), then in lanes with three others on each instruction set.
    struct Case { float tune, decay; double fs; };
    const Case cases[] = { { 0.0f, 1.0f, 44100.0 },  { 7.0f, 0.25f, 48000.0 },   { -12.0f, 4.0f, 44100.0 },
                           { 19.0f, 2.0f, 96000.0 }, { -5.0f, 0.6f, 192000.0 }, { 12.0f, 4.0f, 22050.0 } };
    const auto instructionSets = paths();
    unsigned seed = 1;
    for (const auto& c : cases)
        for (int track = 0; track < 8; ++track)
        {
            std::vector<greel::Hit> hits;
            std::vector<std::vector<float>> formulas;
            for (int voice = 0; voice < 6; ++voice)
            {
                SCOPED_TRACE (testing::Message() << "track " << track << " voice " << voice << " tune " << c.tune
                                                 << " decay " << c.decay << " fs " << c.fs);
                hits.push_back (startedHit (track, voice, c.decay, c.tune, c.fs, ++seed));
                formulas.push_back (wholeHit (hits.back(), true));
                const auto fast = wholeHit (hits.back(), false);
                ASSERT_EQ (fast.size(), formulas.back().size()); // ends on the same sample
                EXPECT_LE (largestDifference (fast.data(), formulas.back()), 1e-6);
            }
            // Voices 0-3, then 2-5; each render hears two of the four.
            for (const int first : { 0, 2 })
            {
                const std::vector<greel::Hit> four (hits.begin() + first, hits.begin() + first + 4);
                std::vector<size_t> lengths;
                for (int k = 0; k < 4; ++k)
                    lengths.push_back (formulas[(size_t) (first + k)].size());
                for (const auto path : instructionSets)
                    for (const int heard : { 0, 2 })
                    {
                        SCOPED_TRACE (testing::Message() << "track " << track << " voices " << first + heard << " and "
                                                         << first + heard + 1 << " in lanes, path " << (int) path << " tune "
                                                         << c.tune << " decay " << c.decay << " fs " << c.fs);
                        const auto run = renderInLanes (path, four, lengths, heard, heard + 1);
                        EXPECT_TRUE (run.endsOnTime);
                        const size_t startLeft = (size_t) heard * 53, startRight = startLeft + 53;
                        EXPECT_LE (largestDifference (run.left.data() + startLeft, formulas[(size_t) (first + heard)]), 1e-6);
                        EXPECT_LE (largestDifference (run.right.data() + startRight, formulas[(size_t) (first + heard + 1)]), 1e-6);
                        // Silent once ended.
                        for (size_t j = startLeft + lengths[(size_t) heard]; j < run.left.size(); ++j)
                            ASSERT_EQ (run.left[j], 0.0f) << j;
                        for (size_t j = startRight + lengths[(size_t) heard + 1]; j < run.right.size(); ++j)
                            ASSERT_EQ (run.right[j], 0.0f) << j;
                    }
            }
        }
}

TEST (RunningForm, EngineStretchesMatchTheVoiceStep)
{
    // The engine renders drum voices a stretch at a time, most of them four side by side; stepping
    // each sample through the one-voice step must give the same values, whatever the stretch
    // boundaries and the instruction set.
    for (const auto path : paths())
    {
        SCOPED_TRACE (testing::Message() << "path " << (int) path);
        greel::Engine byStretch, bySample;
        byStretch.vectorPath = path;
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
}

TEST (RunningForm, LoneVoicesInStretchesGiveTheVoiceStepsBits)
{
    // These models run the samples between their anchors and events (the clap's bursts, the
    // shaker's fade-in, the partials' zero crossings) and their end apart from the model's step:
    // every sample and the end must still be the voice step's to the bit, however the stretches
    // fall against them.
    struct Model { const char* name; int track; std::vector<int> voices; };
    const Model models[] = { { "clap", 5, { 0, 1, 2, 3, 4, 5 } }, { "cowbell", 6, { 3 } }, { "blip", 7, { 0 } },
                             { "shaker", 7, { 2 } }, { "tambourine", 7, { 3 } } };
    struct Case { float decay, tune, tone; double fs; };
    const Case cases[] = { { 1.0f, 0.0f, 0.6f, 44100.0 }, { 0.2f, 5.0f, 0.3f, 48000.0 },
                           { 4.0f, -7.0f, 1.0f, 22050.0 }, { 2.0f, 12.0f, 0.0f, 192000.0 } };
    const int stretches[] = { 1, 127, 128, 2, 129, 700, 5, 64, 3 };
    unsigned seed = 11;
    for (const auto& m : models)
        for (const auto& c : cases)
            for (int voice : m.voices)
            {
                SCOPED_TRACE (testing::Message() << m.name << " voice " << voice << " decay " << c.decay << " fs " << c.fs);
                greel::TrackSettings s;
                s.voice = voice;
                s.decay = c.decay;
                s.tune = c.tune;
                s.tone = c.tone;
                s.pan = 0.3f;
                greel::Hit byStretch;
                byStretch.start (m.track, 0.8f, s, c.fs, nullptr, -1, ++seed);
                greel::Hit bySample = byStretch;
                const auto total = (size_t) (c.fs * 6.0); // past the longest tail's end
                std::vector<float> l1 (total, 0.1f), r1 (total, -0.1f), l2 = l1, r2 = r1;
                size_t pos = 0;
                for (int turn = 0; pos < total && bySample.active; ++turn)
                {
                    const int n = (int) std::min (total - pos, (size_t) stretches[turn % 9]);
                    greel::Engine::renderAlone (greel::lanes::widest(), byStretch, l1.data() + pos, r1.data() + pos, n);
                    for (size_t j = pos; j < pos + (size_t) n && bySample.active; ++j)
                        greel::Engine::stepVoice (bySample, l2[j], r2[j]);
                    ASSERT_EQ (byStretch.active, bySample.active) << pos;
                    ASSERT_EQ (byStretch.steps, bySample.steps) << pos;
                    pos += (size_t) n;
                }
                ASSERT_FALSE (bySample.active);
                for (size_t j = 0; j < total; ++j)
                {
                    ASSERT_EQ (l1[j], l2[j]) << j;
                    ASSERT_EQ (r1[j], r2[j]) << j;
                }
            }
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
