/*
 * Checks the engine's drum models against an independent double-precision working of their
 * formulas. The voice tables are typed again here, and reference() runs each track's formula
 * sample by sample, while play() and playModel() step a started Hit the way the engine's voice
 * step would, so the two outputs can be compared within a tolerance. predictedEnd() finds, from
 * the envelope alone, the sample at which a hit should stop. The remaining tests pin hand-worked
 * first samples, clap bursts, the difference between the hat decays, the batched hat metal run
 * against single steps, seeded noise, and track numbers above seven. Every table is indexed by
 * voice 0 to 5.
 */
#include "engine/DrumModels.h"
#include "engine/Hit.h"
#include "tests/support/StartedHit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

// The model numbers typed again from the voice tables, so a mistyped table entry shows up.
const double kickRows[6][7] = { { 48, 3.5, 0.035, 0.45, 0.05, 1.0, 0 }, { 52, 6.0, 0.02, 0.28, 0.35, 1.8, 0 },
                                { 62, 3.0, 0.025, 0.16, 0.1, 1.0, 0 },  { 70, 2.0, 0.015, 0.14, 0.2, 1.4, 0 },
                                { 58, 1.0, 0.03, 0.22, 0.05, 1.0, 1 },  { 45, 12.0, 0.012, 0.32, 0.15, 1.3, 0 } };
// Snare columns: two tone frequencies, their two decay times, noise decay, noise level, noise
// filter coefficient, and pitch-bend depth.
const double snareRows[6][8] = { { 185, 330, 0.07, 0.05, 0.13, 0.75, 0.45, 0 }, { 190, 320, 0.05, 0.04, 0.17, 1.0, 0.35, 0.3 },
                                 { 200, 340, 0.04, 0.03, 0.09, 0.7, 0.5, 0 },   { 210, 330, 0.045, 0.03, 0.2, 0.9, 0.3, 0 },
                                 { 180, 280, 0.1, 0.07, 0.11, 0.45, 0.25, 0 },  { 220, 440, 0.1, 0.08, 0.22, 0.8, 0.2, 1.5 } };
// Hat columns: partial frequency scale, metal level, noise level, closed decay, open decay, and
// the coefficient shared by both filters.
const double hatRows[6][6] = { { 2.7, 1.0, 0.25, 0.035, 0.3, 0.6 },  { 3.6, 0.6, 0.7, 0.045, 0.4, 0.5 },
                               { 2.0, 1.0, 0.12, 0.022, 0.18, 0.52 }, { 2.7, 0, 1.3, 0.03, 0.26, 0.4 },
                               { 4.2, 1.0, 0.06, 0.055, 0.36, 0.5 },  { 3.0, 0.2, 1.0, 0.018, 0.14, 0.18 } };
// Tom columns: frequency, sweep depth, sweep time, decay, and the triangle flag.
const double tomRows[6][5] = { { 118, 0.7, 0.05, 0.26, 0 }, { 125, 1.0, 0.04, 0.28, 0 }, { 140, 0.5, 0.04, 0.2, 0 },
                               { 110, 0.5, 0.03, 0.18, 0 }, { 100, 0.2, 0.05, 0.25, 1 }, { 210, 3.0, 0.02, 0.3, 0 } };
// Clap columns: burst count, burst spacing, burst decay, tail decay, and the two filter
// coefficients.
const double clapRows[6][6] = { { 3, 0.011, 0.004, 0.13, 0.12, 0.35 }, { 4, 0.009, 0.0035, 0.16, 0.15, 0.45 },
                                { 2, 0.012, 0.003, 0.1, 0.12, 0.35 },  { 2, 0.008, 0.005, 0.14, 0.1, 0.3 },
                                { 1, 0, 0.006, 0.09, 0.08, 0.25 },     { 5, 0.007, 0.003, 0.2, 0.2, 0.5 } };
const double rimTimes[6] = { 0.012, 0.016, 0.03, 0.13, 0.03, 0.02 };
const double percTimes[6] = { 0.14, 0.15, 0.055, 0.18, 0.09, 0.16 };

// Exponential decay with time constant tau: 1 at t = 0, falling to about 0.37 after tau seconds.
double e (double t, double tau) { return std::exp (-t / tau); }
// Treats zero as negative, so at t = 0 every square partial reads -1.
double sg (double x) { return x > 0 ? 1.0 : -1.0; }
// Triangle of period 2pi: at p = 0 it gives 4 * |0 - 0| - 1 = -1 (its trough), and at p = pi it
// gives 4 * 0.5 - 1 = 1.
double tri (double p) { return 4.0 * std::fabs (p / twoPi - std::floor (p / twoPi + 0.5)) - 1.0; }

// Straightforward double-precision working of every model, sample by sample, at t = j / fs.
std::vector<double> reference (int track, int voice, double decay, double tune, double fs, uint32_t seed, int count)
{
    // Each seed gives its own xorshift state, so equal seeds repeat the noise exactly.
    uint32_t x = seed * 2654435761u + 12345u;
    auto draw = [&x]
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The low 24 bits divided by half their range put every draw in [-1, 1).
        return (double) (x % 16777216u) / 8388608.0 - 1.0;
    };
    // r is the tuning ratio (tune 12 gives r = 2), D floors decay at 0.2 so 0.1 plays as 0.2, and
    // w is radians per sample per hertz at the tuned pitch.
    const double r = std::pow (2.0, tune / 12.0), D = std::max (decay, 0.2), w = twoPi * r / fs;
    // Phase accumulators and one-pole filter states; each track uses only the ones it needs.
    double p1 = 0, p2 = 0, a = 0, b = 0;
    std::vector<double> out;
    for (int j = 0; j < count; ++j)
    {
        const double t = j / fs;
        // Time-based sine: it reads 0 at t = 0, unlike the accumulated phases, which advance
        // before they are read.
        auto s = [&] (double f) { return std::sin (twoPi * f * r * t); };
        double y = 0;
        if (track == 0)
        {
            const auto* k = kickRows[voice];
            // Noise is drawn before anything else in the sample, so the sequence stays in step
            // with the model's.
            const double n = draw();
            // The phase moves before the body reads it, so sample 0 already sits one step along,
            // at a pitch of k[0] * (1 + k[1]) that sweeps down.
            p1 += w * k[0] * (1 + k[1] * e (t, k[2]));
            const double body = (k[6] > 0 ? tri (p1) : std::sin (p1)) * e (t, k[3] * D);
            // Dividing by tanh of the drive scales the curve so that an input of 1 comes out at
            // 0.8.
            y = std::tanh ((k[4] * e (t, 0.0015) * n + body) * k[5] * 1.6) / std::tanh (k[5] * 1.6) * 0.8;
        }
        else if (track == 1)
        {
            const auto* q = snareRows[voice];
            const double n = draw();
            // Both tones share one pitch bend that fades with a 20 ms time constant.
            const double pitch = 1 + q[7] * e (t, 0.02);
            p1 += w * q[0] * pitch;
            p2 += w * q[1] * pitch;
            // a is the noise lowpassed, so n - a is its high-passed part.
            a += q[6] * (n - a);
            y = q[5] * e (t, D * q[4]) * (n - a) + std::sin (p1) * e (t, q[2] * D) * 0.5 + std::sin (p2) * e (t, q[3] * D) * 0.3;
        }
        else if (track == 2 || track == 3)
        {
            const auto* h = hatRows[voice];
            const double n = draw();
            double sum = 0;
            for (double f : { 263.0, 400.0, 421.0, 474.0, 587.0, 845.0 })
                sum += sg (s (f * h[0]));
            const double metal = h[1] * 0.14 * sum;
            // a and b lowpass the metal and the noise, and the differences below keep only their
            // high parts.
            a += h[5] * (metal - a);
            b += h[5] * (n - b);
            // Closed (track 2) and open (track 3) hats share one row and differ only in the decay
            // column.
            y = e (t, (track == 2 ? h[3] : h[4]) * D) * ((metal - a) * 0.6 + h[2] * (n - b) * 1.4) * 0.9;
        }
        else if (track == 4)
        {
            const auto* m = tomRows[voice];
            p1 += w * m[0] * (1 + m[1] * e (t, m[2]));
            y = (m[4] > 0 ? tri (p1) : std::sin (p1)) * e (t, m[3] * D) * 0.9;
        }
        else if (track == 5)
        {
            const auto* c = clapRows[voice];
            const double n = draw();
            double env = 0.6 * e (t, c[3] * D);
            // Bursts start c[1] seconds apart, and each is added only once t reaches its start:
            // voice 0 has three, at 0, 0.011 and 0.022 s.
            for (int i = 0; i < (int) c[0]; ++i)
                if (i * c[1] <= t)
                    env += 0.9 * e (t - i * c[1], c[2]);
            a += c[4] * (n - a);
            // b lowpasses a, so a - b is a band of the noise.
            b += c[5] * (a - b);
            y = env * (a - b) * 2.4;
        }
        else if (track == 6)
        {
            const double h = e (t, rimTimes[voice] * D);
            switch (voice)
            {
                case 0: y = (0.5 * s (1700) + 0.5 * s (480)) * h + draw() * e (t, 0.001) * 0.3; break;
                case 1: y = (0.4 * s (1900) + 0.6 * s (700)) * h + draw() * e (t, 0.002) * 0.5; break;
                case 2: y = s (2450) * h * 0.9; break;
                // Two squares, lowpassed with coefficient 0.12.
                case 3: a += 0.12 * (sg (s (540)) + sg (s (800)) - a); y = h * a * 0.5; break;
                case 4: y = (0.6 * s (900) + 0.4 * s (1330)) * h * 0.9; break;
                default: y = s (600) * h * 0.6 + draw() * e (t, 0.004) * 0.5; break;
            }
        }
        else
        {
            const double env = e (t, percTimes[voice] * D);
            switch (voice)
            {
                // Frequency modulation: a second phase at 874.2 Hz bends the first, with a depth
                // that falls from 5.
                case 0: p1 += w * 620; p2 += w * 874.2; y = std::sin (p1 + 5 * e (t, 0.06) * std::sin (p2)) * env * 0.8; break;
                case 1: { const double n = draw(); p1 += w * 310 * (1 + 0.35 * e (t, 0.03)); y = std::sin (p1) * env * 0.9 + e (t, 0.003) * n * 0.15; break; }
                // A linear fade-in over the first 8 ms makes sample 0 exactly 0.
                case 2: { const double n = draw(); a += 0.35 * (n - a); b += 0.08 * (a - b); y = std::min (t / 0.008, 1.0) * env * (a - b) * 3; break; }
                // The square term is +-0.09 and reads -0.09 at t = 0, where the sine is 0.
                case 3: { const double n = draw(); a += 0.5 * (n - a); y = env * ((n - a) * 0.8 + (s (5200) > 0 ? 0.09 : -0.09)); break; }
                case 4: p1 += w * 470 * (1 + 0.25 * e (t, 0.02)); y = std::sin (p1) * env * 0.9; break;
                // Voice 5 and any voice above it land here.
                default: p1 += w * 220 * (1 + 9 * e (t, 0.035)); y = std::sin (p1) * env * 0.8; break;
            }
        }
        out.push_back (y);
    }
    return out;
}

// Drives a hit the way the engine's voice step does, without its filter and gains.
std::vector<float> play (greel::Hit& hit, int count)
{
    std::vector<float> out;
    // Stops as soon as the hit clears active, so the length of the output is where the model
    // ended.
    for (int j = 0; j < count && hit.active; ++j)
    {
        out.push_back (hit.nextDrum());
        // Time is advanced after each nextDrum call, so the first sample is taken at t = 0.
        hit.time += 1.0 / hit.sampleRate;
    }
    return out;
}

std::vector<float> playModel (int track, int voice, float decay, float tune, double fs, unsigned seed, int count)
{
    auto hit = greel::test::startedHit (track, voice, decay, tune, fs, seed);
    return play (hit, count);
}

// First sample at which the model's end test holds, from its envelope alone.
long predictedEnd (int track, int voice, double decay, double fs)
{
    // The same 0.2 floor on decay as in reference().
    const double D = std::max (decay, 0.2);
    // Unbounded loop: every envelope tested falls below its threshold eventually.
    for (long j = 0;; ++j)
    {
        const double t = j / fs;
        bool ends = false;
        switch (track)
        {
            // The thresholds differ by track: 0.0008 for kick and snare, 0.001 for hats and tom,
            // 0.002 for rim and clap.
            case 0: ends = e (t, kickRows[voice][3] * D) < 0.0008; break;
            case 1: ends = e (t, snareRows[voice][4] * D) < 0.0008; break;
            case 2: ends = e (t, hatRows[voice][3] * D) < 0.001; break;
            case 3: ends = e (t, hatRows[voice][4] * D) < 0.001; break;
            case 4: ends = e (t, tomRows[voice][3] * D) < 0.001; break;
            case 5:
            {
                const auto* c = clapRows[voice];
                double env = 0.6 * e (t, c[3] * D);
                for (int i = 0; i < (int) c[0] && i * c[1] <= t; ++i)
                    env += 0.9 * e (t - i * c[1], c[2]);
                // A clap cannot end in its first 40 ms, whatever the envelope reads.
                ends = t > 0.04 && env < 0.002;
                break;
            }
            case 6: ends = e (t, rimTimes[voice] * D) < 0.002; break;
            // Shaker (voice 2) includes its fade-in, which starts at 0, so the 30 ms floor keeps
            // it from ending at once.
            default: ends = t > 0.03 && e (t, percTimes[voice] * D) * std::min (voice == 2 ? t / 0.008 : 1.0, 1.0) < 0.001; break;
        }
        if (ends)
            return j;
    }
}
} // namespace

TEST (DrumModel, EveryModelFollowsItsFormulaOverTheFirstSamples)
{
    struct Case { float decay, tune; double fs; unsigned seed; };
    // Three settings cross decay, tune, rate and seed, giving 144 runs of 48 samples each.
    for (auto c : { Case { 1.0f, 0.0f, 44100.0, 1 }, Case { 0.5f, 7.0f, 48000.0, 99 }, Case { 2.5f, -5.0f, 96000.0, 7 } })
        for (int track = 0; track < 8; ++track)
            for (int voice = 0; voice < 6; ++voice)
            {
                SCOPED_TRACE (testing::Message() << "track " << track << " voice " << voice << " fs " << c.fs);
                const auto expected = reference (track, voice, c.decay, c.tune, c.fs, c.seed, 48);
                const auto got = playModel (track, voice, c.decay, c.tune, c.fs, c.seed, 48);
                ASSERT_EQ (got.size(), expected.size());
                for (size_t j = 0; j < got.size(); ++j)
                    ASSERT_NEAR (got[j], expected[j], 2e-5) << "sample " << j;
            }
}

TEST (DrumModel, FirstSamplesWorkedByHand)
{
    // Seed 1: state 1 * 0x9E3779B1 + 12345; first xorshift draw -0.36469852924346924.
    const double n = -0.36469852924346924;
    const double fs = 44100.0;
    // 808 kick: the phase has advanced by 2pi * 48 * 4.5 / fs before the sine reads it.
    const double kickPhase = twoPi * 48 * 4.5 / fs;
    EXPECT_NEAR (playModel (0, 0, 1, 0, fs, 1, 1)[0], std::tanh ((0.05 * n + std::sin (kickPhase)) * 1.6) / std::tanh (1.6) * 0.8, 1e-6);
    // The same sample pinned as a number, so it still fails if the model and reference() change
    // together.
    EXPECT_NEAR (playModel (0, 0, 1, 0, fs, 1, 1)[0], 0.0174061, 1e-6);
    // CR-78 kick: a triangle starts at -1 and climbs by 2 / pi per radian, so the first sample is near -0.8.
    const double triangle = -1.0 + 2.0 / 3.14159265358979 * (twoPi * 58 * 2 / fs);
    EXPECT_NEAR (playModel (0, 4, 1, 0, fs, 1, 1)[0], std::tanh ((0.05 * n + triangle) * 1.6) / std::tanh (1.6) * 0.8, 1e-6);
    EXPECT_NEAR (playModel (0, 4, 1, 0, fs, 1, 1)[0], -0.8015943, 1e-6);
    // CR-78 tom: 0.9 * (-1 + 4 * 100 * 1.2 / fs), no noise.
    EXPECT_NEAR (playModel (4, 4, 1, 0, fs, 1, 1)[0], 0.9 * (-1.0 + 4.0 * 120.0 / fs), 1e-6);
    // Time-based models start at t = 0: every sine is 0, so every sign is -1.
    EXPECT_EQ (playModel (6, 2, 1, 0, fs, 1, 1)[0], 0.0f); // clave
    // At t = 0 both sines are 0 and the click envelope is 1, so only n * 0.3 is left.
    EXPECT_NEAR (playModel (6, 0, 1, 0, fs, 1, 1)[0], n * 0.3, 1e-6); // rimshot: only the noise click
    // 808 hat: metal = 0.14 * -6 = -0.84; both filters take 0.6 of their input.
    EXPECT_NEAR (playModel (2, 0, 1, 0, fs, 1, 1)[0], 0.9 * (-0.84 * 0.4 * 0.6 + 0.25 * n * 0.4 * 1.4), 1e-6);
    // Tambourine: stateA = n / 2, the square at t = 0 is -0.09.
    EXPECT_NEAR (playModel (7, 3, 1, 0, fs, 1, 1)[0], (n * 0.5) * 0.8 - 0.09, 1e-6);
    // Shaker fades in from 0.
    EXPECT_EQ (playModel (7, 2, 1, 0, fs, 1, 1)[0], 0.0f);
}

TEST (DrumModel, EveryModelEndsWhenItsEnvelopePredicts)
{
    const double fs = 44100.0;
    for (double decay : { 0.1, 0.25, 4.0 })
        for (int track = 0; track < 8; ++track)
            for (int voice = 0; voice < 6; ++voice)
            {
                SCOPED_TRACE (testing::Message() << "track " << track << " voice " << voice << " decay " << decay);
                const long last = predictedEnd (track, voice, decay, fs);
                const auto samples = playModel (track, voice, (float) decay, 0, fs, 3, 20 * 44100);
                // The sample at which it ends is still produced.
                EXPECT_NEAR ((double) samples.size(), (double) (last + 1), 1.0);
            }
}

TEST (DrumModel, TriangleOnlyForTheCr78KickAndTom)
{
    // A triangle starts at its trough (-1), a sine at 0: the first sample tells them apart.
    for (int track : { 0, 4 })
        for (int voice = 0; voice < 6; ++voice)
        {
            const auto got = playModel (track, voice, 1, 0, 44100.0, 5, 1);
            // -0.7 separates a triangle's first sample (near -0.8) from a sine's (near 0).
            EXPECT_EQ (got[0] < -0.7f, voice == 4) << "track " << track << " voice " << voice;
        }
}

TEST (DrumModel, ClapBurstsShowInTheEnvelope)
{
    // The envelope is out / (2.4 * (stateA - stateB)).
    const double fs = 44100.0;
    struct Case
    {
        int voice;
        // A plain function pointer: the lambdas below capture nothing, so they convert to it.
        double (*envelope) (double t);
    };
    const Case cases[] = {
        { 4, [] (double t) { return 0.6 * e (t, 0.09) + 0.9 * e (t, 0.006); } }, // one burst at 0
        { 0, [] (double t)
          {
              double env = 0.6 * e (t, 0.13);
              for (double start : { 0.0, 0.011, 0.022 })
                  env += start <= t ? 0.9 * e (t - start, 0.004) : 0.0;
              return env;
          } },
    };
    for (const auto& c : cases)
    {
        greel::TrackSettings settings;
        settings.voice = c.voice;
        greel::Hit hit;
        hit.start (5, 1.0f, settings, fs, nullptr, -1, 11);
        for (int j = 0; j < 1400; ++j)
        {
            const double expected = c.envelope (hit.time);
            const float out = hit.nextDrum();
            const double band = 2.4 * ((double) hit.stateA - hit.stateB);
            // Near-zero bands are skipped, since dividing by them would swamp the ratio.
            if (std::fabs (band) > 1e-3)
                ASSERT_NEAR (out / band, expected, 1e-4 * expected) << "voice " << c.voice << " sample " << j;
            hit.time += 1.0 / fs;
        }
    }
}

TEST (DrumModel, ClosedAndOpenHatDifferOnlyInDecayTime)
{
    const double fs = 44100.0;
    for (int voice = 0; voice < 6; ++voice)
    {
        const auto closed = playModel (2, voice, 1, 0, fs, 21, 200);
        const auto open = playModel (3, voice, 1, 0, fs, 21, 200);
        ASSERT_EQ (closed.size(), 200u);
        for (int j = 0; j < 200; ++j)
        {
            const double t = j / fs;
            // Undo each envelope: what is left must be the same signal.
            const double a = closed[(size_t) j] / e (t, hatRows[voice][3]);
            const double b = open[(size_t) j] / e (t, hatRows[voice][4]);
            ASSERT_NEAR (a, b, 1e-4 * (1.0 + std::fabs (a))) << "voice " << voice << " sample " << j;
        }
    }
}

TEST (DrumModel, HatMetalRunGivesTheValuesOfTheStep)
{
    // Four seconds of every hat's metal, the longest kept, through anchors and zero crossings, in
    // stretches of uneven lengths: the run must give exactly what the model's own step gives, and
    // leave the hit where the step leaves it.
    const int stretches[] = { 4096, 1, 127, 128, 129, 2000, 33 };
    for (const double fs : { 44100.0, 96000.0 })
        for (const float tune : { 0.0f, 12.0f, -24.0f })
            for (int voice = 0; voice < 6; ++voice)
            {
                SCOPED_TRACE (testing::Message() << "voice " << voice << " tune " << tune << " fs " << fs);
                auto stepped = greel::test::startedHit (2, voice, 1.0f, tune, fs, 1);
                auto run = stepped;
                const int total = (int) (4.0 * fs);
                std::vector<double> expected ((size_t) total), got ((size_t) total);
                for (int j = 0; j < total; ++j)
                {
                    const double t = stepped.time;
                    // The expected values come from one model step per sample, with the time
                    // advanced by hand.
                    expected[(size_t) j] = greel::drum::hatMetal (stepped, t, greel::drum::anchorDue (stepped));
                    stepped.time += 1.0 / fs;
                }
                for (int done = 0, turn = 0; done < total; ++turn)
                {
                    const int n = std::min (stretches[turn % 7], total - done);
                    greel::drum::hatMetalRun (run, got.data() + done, n);
                    done += n;
                }
                // Exact equality: the run must match the step bit for bit, not within a tolerance.
                ASSERT_EQ (got, expected);
                // The whole state must match as well, so a later step or run continues
                // identically.
                EXPECT_EQ (run.steps, stepped.steps);
                EXPECT_EQ (run.time, stepped.time);
                EXPECT_EQ (run.stateA, stepped.stateA);
                for (int k = 0; k < 6; ++k)
                    EXPECT_EQ (run.halfTurns[k], stepped.halfTurns[k]);
            }
}

TEST (DrumModel, EqualSeedsGiveEqualNoise)
{
    for (int track : { 1, 5, 7 })
    {
        // Noisy models: snare, clap and shaker.
        const int voice = track == 7 ? 2 : 0;
        const auto a = playModel (track, voice, 1, 0, 44100.0, 1234, 2000);
        const auto b = playModel (track, voice, 1, 0, 44100.0, 1234, 2000);
        const auto c = playModel (track, voice, 1, 0, 44100.0, 1235, 2000);
        EXPECT_EQ (a, b);
        // The neighbouring seed must give different noise.
        EXPECT_NE (a, c);
    }
}

TEST (DrumModel, TrackAboveSevenPlaysPerc)
{
    // In reference() any track past six takes the perc branch; here track 9 must play exactly as
    // track 7.
    EXPECT_EQ (playModel (9, 5, 1, 0, 44100.0, 4, 500), playModel (7, 5, 1, 0, 44100.0, 4, 500));
}
