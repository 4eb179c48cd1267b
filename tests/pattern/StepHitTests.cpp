/*
 * Checks greel::stepHit, which gives the velocity and grown flag of one track at one absolute step
 * from a pattern, a bar length and a greels amount. expectHits sweeps a range of steps over every
 * track against a sparse table in which unlisted pairs must be silent; hitAt queries a single
 * planted track with 16-step bars. Velocities are compared with exact float equality, so the
 * tables must match stepHit's single-precision rounding bit for bit. Cases cover negative steps,
 * bars shorter than the planted row, greels below the minimum, and the softening of a planted hit
 * next to a grown one.
 */
#include "pattern/StepHit.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace
{
// One expected outcome: step and track form the lookup key, velocity and grown are compared.
struct Expected
{
    long step;
    int track;
    float velocity;
    bool grown;
};

// Plants 112 on track 0 at 0, 4, 8 and 12; 100 on track 1 at 4 and 12; 80 on track 2 at 2, 6, 10
// and 14; 70 on track 3 at 15. Positions 12 to 15 lie beyond a 12-step bar and 4 to 15 beyond a
// 4-step one.
void plantDefaultBeat (greel::Pattern& pattern)
{
    for (int p : { 0, 4, 8, 12 })
        pattern.setCell (0, p, 112);
    for (int p : { 4, 12 })
        pattern.setCell (1, p, 100);
    for (int p : { 2, 6, 10, 14 })
        pattern.setCell (2, p, 80);
    pattern.setCell (3, 15, 70);
}

// Every (step, track) in [from, to) that is not listed must be silent.
void expectHits (const greel::Pattern& pattern, int length, float greels, long from, long to,
                 const std::vector<Expected>& hits)
{
    std::map<std::pair<long, int>, Expected> byStep;
    // A duplicate (step, track) in the list replaces the earlier entry rather than failing.
    for (const auto& h : hits)
        byStep[{ h.step, h.track }] = h;
    // Every track up to numTracks is checked, not only the four planted, so a hit grown on an
    // empty track fails the test.
    for (long s = from; s < to; ++s)
        for (int t = 0; t < greel::numTracks; ++t)
        {
            const auto hit = greel::stepHit (pattern, t, s, length, greels);
            const auto found = byStep.find ({ s, t });
            // An unlisted pair is expected silent: velocity 0 and not grown.
            const Expected e = found != byStep.end() ? found->second : Expected { s, t, 0.0f, false };
            EXPECT_EQ (hit.velocity, e.velocity) << "step " << s << " track " << t;
            EXPECT_EQ (hit.grown, e.grown) << "step " << s << " track " << t;
        }
}

// Every planted (position, value) goes on the queried track with a 16-step bar, so all other
// tracks stay empty.
greel::StepResult hitAt (std::initializer_list<std::pair<int, int>> planted, int track, long step, float greels)
{
    greel::Pattern pattern;
    for (auto [position, value] : planted)
        pattern.setCell (track, position, value);
    return greel::stepHit (pattern, track, step, 16, greels);
}

// Velocity of a planted 100, since stepHit reports a cell's value divided by 127.
constexpr float full100 = 100.0f / 127.0f;
} // namespace

// Expected tables worked out with an independent re-implementation of the growth and step rules in
// Python (float32 rounding after every single-precision operation), steps before zero mapped by
// floor division.
TEST (StepHit, DefaultBeatOverSixAndAHalfBars)
{
    // Steps -40 to -1 exercise bars before zero. Worked example: step -28 floors to bar -2,
    // position 4, where track 1 holds 100; the table expects the softened 0.6 x 100/127 =
    // 0.472440958 there, while bar 0 at step 4 keeps 0.787401557. Bars -1, 0 and 1 expect
    // identical rows and bar 2 does not, so growth differs from bar to bar.
    greel::Pattern pattern;
    plantDefaultBeat (pattern);
    expectHits (pattern, 16, 0.7f, -40, 64, {
    { -40, 0, 0.88188976f, false }, { -39, 2, 0.228152648f, true }, { -38, 2, 0.377952784f, false },
    { -37, 1, 0.126791582f, true }, { -37, 2, 0.250109702f, true }, { -36, 0, 0.88188976f, false },
    { -36, 1, 0.787401557f, false }, { -35, 2, 0.189864591f, true }, { -34, 2, 0.629921257f, false },
    { -33, 3, 0.551181078f, false }, { -32, 0, 0.88188976f, false }, { -31, 2, 0.205646083f, true },
    { -30, 2, 0.629921257f, false }, { -29, 1, 0.121379197f, true }, { -28, 0, 0.88188976f, false },
    { -28, 1, 0.472440958f, false }, { -27, 1, 0.2027971f, true }, { -27, 2, 0.221683875f, true },
    { -26, 0, 0.339882314f, true }, { -26, 2, 0.377952784f, false }, { -25, 0, 0.295668572f, true },
    { -25, 2, 0.275862366f, true }, { -25, 3, 0.368015438f, true }, { -24, 0, 0.88188976f, false },
    { -23, 2, 0.228152648f, true }, { -22, 2, 0.377952784f, false }, { -21, 1, 0.126791582f, true },
    { -21, 2, 0.250109702f, true }, { -20, 0, 0.88188976f, false }, { -20, 1, 0.787401557f, false },
    { -19, 2, 0.189864591f, true }, { -18, 2, 0.629921257f, false }, { -17, 3, 0.551181078f, false },
    { -16, 0, 0.88188976f, false }, { -15, 2, 0.210167944f, true }, { -14, 0, 0.600250542f, true },
    { -14, 2, 0.377952784f, false }, { -13, 1, 0.138545617f, true }, { -13, 2, 0.263065189f, true },
    { -12, 0, 0.88188976f, false }, { -12, 1, 0.787401557f, false }, { -11, 2, 0.221154153f, true },
    { -10, 2, 0.629921257f, false }, { -9, 0, 0.317032635f, true }, { -8, 0, 0.88188976f, false },
    { -7, 1, 0.162153095f, true }, { -7, 2, 0.228046089f, true }, { -6, 2, 0.629921257f, false },
    { -5, 1, 0.137771323f, true }, { -4, 0, 0.88188976f, false }, { -4, 1, 0.787401557f, false },
    { -3, 2, 0.199418366f, true }, { -2, 2, 0.629921257f, false }, { -1, 3, 0.551181078f, false },
    { 0, 0, 0.88188976f, false }, { 1, 2, 0.210167944f, true }, { 2, 0, 0.600250542f, true },
    { 2, 2, 0.629921257f, false }, { 3, 1, 0.138545617f, true }, { 3, 2, 0.263065189f, true },
    { 4, 0, 0.88188976f, false }, { 4, 1, 0.787401557f, false }, { 5, 2, 0.221154153f, true },
    { 6, 2, 0.629921257f, false }, { 7, 0, 0.317032635f, true }, { 8, 0, 0.88188976f, false },
    { 9, 1, 0.162153095f, true }, { 9, 2, 0.228046089f, true }, { 10, 2, 0.629921257f, false },
    { 11, 1, 0.137771323f, true }, { 12, 0, 0.88188976f, false }, { 12, 1, 0.787401557f, false },
    { 13, 2, 0.199418366f, true }, { 14, 2, 0.629921257f, false }, { 15, 3, 0.551181078f, false },
    { 16, 0, 0.88188976f, false }, { 17, 2, 0.210167944f, true }, { 18, 0, 0.600250542f, true },
    { 18, 2, 0.629921257f, false }, { 19, 1, 0.138545617f, true }, { 19, 2, 0.263065189f, true },
    { 20, 0, 0.88188976f, false }, { 20, 1, 0.787401557f, false }, { 21, 2, 0.221154153f, true },
    { 22, 2, 0.629921257f, false }, { 23, 0, 0.317032635f, true }, { 24, 0, 0.88188976f, false },
    { 25, 1, 0.162153095f, true }, { 25, 2, 0.228046089f, true }, { 26, 2, 0.629921257f, false },
    { 27, 1, 0.137771323f, true }, { 28, 0, 0.88188976f, false }, { 28, 1, 0.787401557f, false },
    { 29, 2, 0.199418366f, true }, { 30, 2, 0.629921257f, false }, { 31, 3, 0.551181078f, false },
    { 32, 0, 0.88188976f, false }, { 33, 2, 0.216341108f, true }, { 34, 0, 0.350413084f, true },
    { 34, 2, 0.629921257f, false }, { 35, 0, 0.518476129f, true }, { 35, 1, 0.120642863f, true },
    { 36, 0, 0.88188976f, false }, { 36, 1, 0.787401557f, false }, { 37, 1, 0.179941356f, true },
    { 37, 2, 0.220702484f, true }, { 38, 2, 0.629921257f, false }, { 39, 2, 0.285280615f, true },
    { 39, 3, 0.373397559f, true }, { 40, 0, 0.88188976f, false }, { 41, 2, 0.199368879f, true },
    { 42, 2, 0.629921257f, false }, { 43, 2, 0.248864725f, true }, { 44, 0, 0.88188976f, false },
    { 44, 1, 0.472440958f, false }, { 45, 1, 0.202793509f, true }, { 45, 2, 0.219171107f, true },
    { 46, 2, 0.629921257f, false }, { 47, 3, 0.551181078f, false }, { 48, 0, 0.88188976f, false },
    { 49, 2, 0.216341108f, true }, { 50, 0, 0.350413084f, true }, { 50, 2, 0.629921257f, false },
    { 51, 0, 0.518476129f, true }, { 51, 1, 0.120642863f, true }, { 52, 0, 0.88188976f, false },
    { 52, 1, 0.787401557f, false }, { 53, 1, 0.179941356f, true }, { 53, 2, 0.220702484f, true },
    { 54, 2, 0.629921257f, false }, { 55, 2, 0.285280615f, true }, { 55, 3, 0.373397559f, true },
    { 56, 0, 0.88188976f, false }, { 57, 2, 0.199368879f, true }, { 58, 2, 0.629921257f, false },
    { 59, 2, 0.248864725f, true }, { 60, 0, 0.88188976f, false }, { 60, 1, 0.472440958f, false },
    { 61, 1, 0.330630064f, true }, { 61, 2, 0.219171107f, true }, { 62, 2, 0.629921257f, false },
    { 63, 3, 0.551181078f, false },
    });
}

// With 12-step bars each step reads position s mod 12, so the cells at 12 and 15 never sound: step
// 12 is bar 1's position 0 and plays track 0's 112, and no step lists track 3.
TEST (StepHit, TwelveStepBarIgnoresTheTail)
{
    greel::Pattern pattern;
    plantDefaultBeat (pattern);
    expectHits (pattern, 12, 0.9f, 0, 36, {
    { 0, 0, 0.88188976f, false }, { 1, 2, 0.193995029f, true }, { 2, 0, 0.600250542f, true },
    { 2, 2, 0.629921257f, false }, { 3, 1, 0.138545617f, true }, { 3, 2, 0.263065189f, true },
    { 4, 0, 0.88188976f, false }, { 4, 1, 0.787401557f, false }, { 5, 1, 0.203770295f, true },
    { 5, 2, 0.221154153f, true }, { 6, 0, 0.588134527f, true }, { 6, 2, 0.629921257f, false },
    { 8, 0, 0.88188976f, false }, { 9, 2, 0.228046089f, true }, { 10, 2, 0.629921257f, false },
    { 12, 0, 0.88188976f, false }, { 13, 2, 0.193995029f, true }, { 14, 0, 0.600250542f, true },
    { 14, 2, 0.629921257f, false }, { 15, 1, 0.138545617f, true }, { 15, 2, 0.263065189f, true },
    { 16, 0, 0.88188976f, false }, { 16, 1, 0.787401557f, false }, { 17, 1, 0.203770295f, true },
    { 17, 2, 0.221154153f, true }, { 18, 0, 0.588134527f, true }, { 18, 2, 0.629921257f, false },
    { 20, 0, 0.88188976f, false }, { 21, 2, 0.228046089f, true }, { 22, 2, 0.629921257f, false },
    { 24, 0, 0.88188976f, false }, { 25, 1, 0.179460078f, true }, { 25, 2, 0.203524083f, true },
    { 26, 0, 0.350413084f, true }, { 26, 2, 0.629921257f, false }, { 27, 0, 0.518476129f, true },
    { 27, 1, 0.120642863f, true }, { 28, 0, 0.88188976f, false }, { 28, 1, 0.787401557f, false },
    { 29, 1, 0.179941356f, true }, { 29, 2, 0.220702484f, true }, { 30, 2, 0.629921257f, false },
    { 31, 2, 0.285280615f, true }, { 32, 0, 0.88188976f, false }, { 33, 2, 0.199368879f, true },
    { 34, 2, 0.629921257f, false }, { 35, 2, 0.248864725f, true },
    });
}

// With 4-step bars only positions 0 to 3 are read: track 0's 112 at 0 and track 2's 80 at 2 play,
// while tracks 1 and 3, planted at 4, 12 and 15, never appear.
TEST (StepHit, FourStepBarIgnoresTheTail)
{
    greel::Pattern pattern;
    plantDefaultBeat (pattern);
    expectHits (pattern, 4, 0.9f, 0, 20, {
    { 0, 0, 0.88188976f, false }, { 1, 2, 0.195943847f, true }, { 2, 0, 0.360150337f, true },
    { 2, 2, 0.629921257f, false }, { 3, 0, 0.49388817f, true }, { 3, 2, 0.263065189f, true },
    { 4, 0, 0.88188976f, false }, { 5, 2, 0.195943847f, true }, { 6, 0, 0.360150337f, true },
    { 6, 2, 0.629921257f, false }, { 7, 0, 0.49388817f, true }, { 7, 2, 0.263065189f, true },
    { 8, 0, 0.88188976f, false }, { 9, 2, 0.225916445f, true }, { 10, 0, 0.350413084f, true },
    { 10, 2, 0.629921257f, false }, { 11, 0, 0.518476129f, true }, { 12, 0, 0.88188976f, false },
    { 13, 2, 0.225916445f, true }, { 14, 0, 0.350413084f, true }, { 14, 2, 0.629921257f, false },
    { 15, 0, 0.518476129f, true }, { 16, 0, 0.88188976f, false }, { 17, 2, 0.227785364f, true },
    { 18, 0, 0.347372353f, true }, { 18, 2, 0.629921257f, false }, { 19, 0, 0.436538368f, true },
    { 19, 2, 0.267542958f, true },
    });
    // The ignored cells keep their values.
    EXPECT_EQ (pattern.cell (1, 4), 100);
    EXPECT_EQ (pattern.cell (3, 15), 70);
}

// Both 0 and 0.0099 must leave stepHit reading the pattern exactly as planted: no grown hits and
// no softening on any track.
TEST (StepHit, BelowMinimumGreelsOnlyPlantedHitsPlay)
{
    greel::Pattern pattern;
    plantDefaultBeat (pattern);
    pattern.setCell (5, 0, 100); // a pair that growth would otherwise soften
    for (float greels : { 0.0f, 0.0099f })
        for (long s = 0; s < 64; ++s)
            for (int t = 0; t < greel::numTracks; ++t)
            {
                const auto hit = greel::stepHit (pattern, t, s, 16, greels);
                // Steps here are non-negative, so s % 16 is the bar position; an unplanted cell is
                // expected to give velocity 0.
                EXPECT_EQ (hit.velocity, (float) pattern.cell (t, (int) (s % 16)) / 127.0f) << s << ' ' << t;
                EXPECT_FALSE (hit.grown);
            }
}

// Softening scales a planted velocity by 0.6, here 0.6 x 100/127.
TEST (StepHit, DoubleHitSoftening)
{
    // Snare at 0 grows a ghost at 1 (g 0.4): the planted hit opens the pair and is softened.
    EXPECT_EQ (hitAt ({ { 0, 100 } }, 1, 0, 0.4f).velocity, 0.6f * full100);
    // The ghost is a grown hit with a velocity of its own, far below the planted one.
    const auto ghost = hitAt ({ { 0, 100 } }, 1, 1, 0.4f);
    EXPECT_EQ (ghost.velocity, 0.210163981f);
    EXPECT_TRUE (ghost.grown);

    // Two planted kicks at 4 and 5, step 3 empty, a grown kick at 6: neither planted hit softens.
    EXPECT_EQ (hitAt ({ { 4, 100 }, { 5, 90 } }, 0, 3, 0.8f).velocity, 0.0f);
    EXPECT_EQ (hitAt ({ { 4, 100 }, { 5, 90 } }, 0, 4, 0.8f).velocity, full100);
    // Step 5 is followed by the grown kick at 6 yet keeps 90/127: its predecessor at 4 is planted,
    // so it opens no pair.
    EXPECT_EQ (hitAt ({ { 4, 100 }, { 5, 90 } }, 0, 5, 0.8f).velocity, 90.0f / 127.0f);
    EXPECT_TRUE (hitAt ({ { 4, 100 }, { 5, 90 } }, 0, 6, 0.8f).grown);
}

// Steps 30 to 32 are bar 1's positions 14 and 15 and bar 2's position 0; steps 126 to 128 are the
// same places in bars 7 and 8.
TEST (StepHit, SofteningAcrossTheBarLine)
{
    // Snare at 8 and 15, g 0.5: bar 2 grows a ghost at its position 0, so the last step of bar 1
    // opens a pair and is softened; bar 7 has a ghost at its own position 0 but bar 8 has none,
    // so the last step of bar 7 keeps its velocity: the next bar's growth decides.
    const std::initializer_list<std::pair<int, int>> row = { { 8, 90 }, { 15, 100 } };
    // Position 14 is neither planted nor grown at greels 0.5.
    EXPECT_EQ (hitAt (row, 1, 30, 0.5f).velocity, 0.0f);
    EXPECT_EQ (hitAt (row, 1, 31, 0.5f).velocity, 0.6f * full100);
    EXPECT_EQ (hitAt (row, 1, 32, 0.5f).velocity, 0.186728522f);
    EXPECT_EQ (hitAt (row, 1, 126, 0.5f).velocity, 0.0f);
    EXPECT_EQ (hitAt (row, 1, 127, 0.5f).velocity, full100);
    EXPECT_EQ (hitAt (row, 1, 128, 0.5f).velocity, 0.0f);
}

// Step 0 is bar 0's position 0, step 16 is bar 1's position 0, and step -1 is bar -1's position
// 15.
TEST (StepHit, FirstStepCountsItsPredecessorAsEmpty)
{
    // Snare at 0 and 15 with a ghost at 1 (g 0.4): step 0 is softened although the wrapped
    // previous position is planted; step 16 has a real predecessor and keeps its velocity.
    const std::initializer_list<std::pair<int, int>> row = { { 0, 100 }, { 15, 100 } };
    EXPECT_EQ (hitAt (row, 1, 0, 0.4f).velocity, 0.6f * full100);
    EXPECT_EQ (hitAt (row, 1, 16, 0.4f).velocity, full100);
    EXPECT_EQ (hitAt (row, 1, -1, 0.4f).velocity, full100);
}

// Growth is off at greels 0, so each case reads the planted cell at the floored position.
TEST (StepHit, StepsBeforeZeroFloorIntoTheirBar)
{
    greel::Pattern pattern;
    plantDefaultBeat (pattern);
    // Step -1 floors to bar -1, position 15: track 3's 70.
    EXPECT_EQ (greel::stepHit (pattern, 3, -1, 16, 0.0f).velocity, 70.0f / 127.0f);
    EXPECT_EQ (greel::stepHit (pattern, 1, -12, 16, 0.0f).velocity, full100);
    EXPECT_EQ (greel::stepHit (pattern, 0, -16, 16, 0.0f).velocity, 112.0f / 127.0f);
    EXPECT_EQ (greel::stepHit (pattern, 0, -3, 12, 0.0f).velocity, 0.0f); // position 9 of a 12-step bar
    // Step -4 with 12-step bars floors to bar -1, position 8, where track 0 is planted; a
    // truncating remainder would give -4 instead.
    EXPECT_EQ (greel::stepHit (pattern, 0, -4, 12, 0.0f).velocity, 112.0f / 127.0f);
}
