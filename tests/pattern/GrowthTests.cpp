#include "pattern/Growth.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace
{
using Row = std::array<int, greel::numSteps>;

struct Grown
{
    int position;
    float velocity;
    int parent;
};

struct GrowthCase
{
    const char* name;
    int track;
    int bar;
    int length;
    float greels;
    Row cells;
    std::vector<Grown> grown;
};

void PrintTo (const GrowthCase& c, std::ostream* os)
{
    *os << c.name;
}

struct Bar
{
    greel::GreelCell cells[greel::numSteps];

    bool operator== (const Bar& other) const
    {
        for (int p = 0; p < greel::numSteps; ++p)
            if (cells[p].velocity != other.cells[p].velocity || cells[p].parent != other.cells[p].parent)
                return false;
        return true;
    }
};

Bar grow (const Row& cells, int track, int bar, int length, float greels)
{
    greel::Pattern pattern;
    for (int p = 0; p < greel::numSteps; ++p)
        pattern.setCell (track, p, cells[(size_t) p]);
    Bar out;
    greelBar (pattern, track, bar, length, greels, out.cells);
    return out;
}

Row rowOf (std::initializer_list<std::pair<int, int>> planted)
{
    Row row {};
    for (auto [position, value] : planted)
        row[(size_t) position] = value;
    return row;
}

// Expected grown hits worked out with an independent re-implementation of the growth rules in
// Python (float32 rounding after every single-precision operation); see the report for the method.
const GrowthCase growthCases[] = {
    { "kick default beat, light", 0, 0, 16, 0.5f, { 112, 0, 0, 0, 112, 0, 0, 0, 112, 0, 0, 0, 112, 0, 0, 0 }, { { 2, 0.600250542f, 0 }, { 15, 0.463318586f, 0 } } },
    { "kick default beat, heavy", 0, 0, 16, 0.9f, { 112, 0, 0, 0, 112, 0, 0, 0, 112, 0, 0, 0, 112, 0, 0, 0 }, { { 2, 0.600250542f, 0 }, { 6, 0.588134527f, 4 } } },
    { "kick pick-ups wrap from position 15", 0, 4, 16, 0.7f, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100 }, { { 2, 0.45959723f, 15 }, { 14, 0.41156137f, 15 } } },
    { "kick in a 12-step bar", 0, 1, 12, 1.0f, { 127, 0, 0, 0, 0, 0, 64, 0, 0, 0, 0, 90, 0, 0, 0, 0 }, { { 2, 0.680641294f, 0 }, { 9, 0.256950587f, 6 }, { 10, 0.390056372f, 11 } } },
    { "snare ghosts", 1, 2, 16, 0.62f, { 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0 }, { { 1, 0.179460078f, 4 }, { 5, 0.179941356f, 4 }, { 13, 0.202793509f, 12 } } },
    { "snare roll on a fourth bar", 1, 3, 16, 0.62f, { 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0 }, { { 5, 0.179941356f, 4 }, { 13, 0.330630064f, 12 }, { 14, 0.451014519f, 12 } } },
    { "snare roll opened below its threshold", 1, 3, 16, 0.58f, { 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0 }, { { 1, 0.179460078f, 4 }, { 5, 0.179941356f, 4 }, { 13, 0.202793509f, 12 } } },
    { "snare roll at full growth", 1, 3, 16, 0.9f, { 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0 }, { { 3, 0.201071426f, 4 }, { 5, 0.179941356f, 4 }, { 13, 0.330630064f, 12 }, { 14, 0.451014519f, 12 } } },
    { "snare roll in a 10-step bar", 1, 7, 10, 0.8f, { 0, 0, 127, 0, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { { 3, 0.266596228f, 2 }, { 5, 0.217930302f, 2 }, { 9, 0.676268637f, 4 } } },
    { "snare of velocity 1 clamps up", 1, 0, 16, 1.0f, { 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { { 3, 0.0500000007f, 4 }, { 5, 0.0500000007f, 4 } } },
    { "hat feel mode 1", 2, 0, 16, 0.5f, { 0, 0, 80, 0, 0, 0, 80, 0, 0, 0, 80, 0, 0, 0, 80, 0 }, { { 1, 0.350279897f, 14 }, { 5, 0.368590236f, 2 }, { 9, 0.380076796f, 6 } } },
    { "hat feel mode 2", 2, 6, 16, 0.5f, { 0, 0, 80, 0, 0, 0, 80, 0, 0, 0, 80, 0, 0, 0, 80, 0 }, { { 7, 0.337808907f, 6 }, { 11, 0.343345314f, 10 } } },
    { "hat feel mode 0", 2, 8, 16, 0.5f, { 0, 0, 80, 0, 0, 0, 80, 0, 0, 0, 80, 0, 0, 0, 80, 0 }, { { 1, 0.371409029f, 14 }, { 3, 0.292059362f, 2 }, { 5, 0.357128054f, 2 }, { 7, 0.27679655f, 6 }, { 9, 0.317818612f, 6 }, { 15, 0.302134067f, 14 } } },
    { "hat feel mode 0 at full growth", 2, 9, 16, 1.0f, { 0, 0, 80, 0, 0, 0, 80, 0, 0, 0, 80, 0, 0, 0, 80, 0 }, { { 1, 0.371409029f, 14 }, { 3, 0.292059362f, 2 }, { 5, 0.357128054f, 2 }, { 7, 0.27679655f, 6 }, { 9, 0.317818612f, 6 }, { 11, 0.271918833f, 10 }, { 13, 0.357393414f, 10 }, { 15, 0.302134067f, 14 } } },
    { "hat grown from one planted hit", 2, 8, 16, 0.9f, { 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { { 1, 0.427426189f, 0 }, { 3, 0.339570224f, 0 }, { 5, 0.418933392f, 0 }, { 6, 0.578324676f, 0 }, { 9, 0.41876027f, 0 }, { 10, 0.509171367f, 0 }, { 11, 0.344311148f, 0 }, { 13, 0.46031487f, 0 }, { 14, 0.567111909f, 0 } } },
    { "open hat pair aims at the last step", 3, 0, 16, 0.9f, { 0, 0, 0, 90, 0, 0, 0, 127, 0, 0, 0, 0, 0, 0, 0, 0 }, { { 11, 0.520384729f, 3 }, { 15, 0.514807642f, 3 } } },
    { "open hat default beat", 3, 2, 16, 1.0f, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 70 }, { { 7, 0.373397559f, 15 } } },
    { "tom fill opened below its threshold", 4, 3, 16, 0.45f, { 90, 0, 0, 0, 0, 0, 0, 0, 120, 0, 0, 0, 0, 0, 0, 0 }, {  } },
    { "tom fill, part", 4, 3, 16, 0.55f, { 90, 0, 0, 0, 0, 0, 0, 0, 120, 0, 0, 0, 0, 0, 0, 0 }, { { 14, 0.650278151f, 8 }, { 15, 0.857111216f, 8 } } },
    { "tom fill, whole", 4, 7, 16, 0.8f, { 90, 0, 0, 0, 0, 0, 0, 0, 120, 0, 0, 0, 0, 0, 0, 0 }, { { 12, 0.473800272f, 8 }, { 13, 0.599413097f, 8 }, { 14, 0.734849095f, 8 }, { 15, 0.810639918f, 8 } } },
    { "tom outside a fourth bar at 0.8", 4, 0, 16, 0.8f, { 90, 0, 0, 0, 0, 0, 0, 0, 120, 0, 0, 0, 0, 0, 0, 0 }, {  } },
    { "tom outside a fourth bar above 0.8", 4, 0, 16, 0.85f, { 90, 0, 0, 0, 0, 0, 0, 0, 120, 0, 0, 0, 0, 0, 0, 0 }, { { 2, 0.328326851f, 0 }, { 10, 0.454342335f, 8 } } },
    { "clap", 5, 0, 16, 0.8f, { 0, 0, 0, 0, 110, 0, 0, 0, 0, 0, 0, 0, 90, 0, 0, 0 }, { { 2, 0.320073843f, 4 }, { 15, 0.329514235f, 12 } } },
    { "clap heavy", 5, 5, 16, 1.0f, { 0, 0, 0, 0, 110, 0, 0, 0, 0, 0, 0, 0, 90, 0, 0, 0 }, { { 2, 0.321708441f, 4 }, { 15, 0.335040063f, 12 } } },
    { "rim", 6, 0, 16, 0.6f, { 0, 100, 0, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0, 0, 0, 0 }, { { 11, 0.292146325f, 9 }, { 14, 0.253136992f, 9 } } },
    { "rim heavy", 6, 12, 16, 1.0f, { 0, 100, 0, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0, 0, 0, 0 }, { { 6, 0.326890796f, 1 }, { 11, 0.252592415f, 9 }, { 14, 0.263628066f, 9 } } },
    { "perc", 7, 0, 16, 0.5f, { 120, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 0, 0, 0, 0, 0 }, { { 3, 0.552392185f, 0 }, { 6, 0.451916993f, 0 }, { 13, 0.368225485f, 10 } } },
    { "perc heavy", 7, 14, 16, 1.0f, { 120, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80, 0, 0, 0, 0, 0 }, { { 3, 0.56058836f, 0 }, { 13, 0.342840731f, 10 } } },
    { "kick limit in single precision", 0, 0, 16, 0.454545438f, { 112, 0, 0, 0, 112, 0, 0, 0, 112, 0, 0, 0, 112, 0, 0, 0 }, { { 2, 0.600250542f, 0 }, { 15, 0.463318586f, 0 } } },
    { "rim keep test is strict", 6, 12638, 16, 0.5f, { 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, {  } },
    { "tom fill scales with the loudest hit", 4, 3, 16, 0.8f, { 127, 0, 0, 0, 0, 0, 0, 0, 60, 0, 0, 0, 0, 0, 0, 0 }, { { 12, 0.577494919f, 8 }, { 13, 0.619467795f, 8 }, { 14, 0.688211024f, 8 }, { 15, 0.90710932f, 8 } } },
    { "snare roll scales with the loudest hit", 1, 11, 16, 0.9f, { 0, 0, 0, 127, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0, 0 }, { { 0, 0.214510068f, 3 }, { 2, 0.296744615f, 3 }, { 6, 0.20228456f, 3 }, { 14, 0.522673368f, 10 } } },
    { "negative bar -1 shares pair 0", 1, -1, 16, 0.9f, { 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0 }, { { 3, 0.230909348f, 4 }, { 9, 0.162153095f, 12 }, { 11, 0.229618862f, 12 }, { 15, 0.1626582f, 12 } } },
    { "negative bar -5 is no fourth bar", 1, -5, 16, 0.9f, { 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0 }, { { 1, 0.170531675f, 4 }, { 3, 0.238924071f, 4 }, { 11, 0.216350019f, 12 } } },
    { "tom on negative bar -1 grows no fill", 4, -1, 16, 0.9f, { 90, 0, 0, 0, 0, 0, 0, 0, 120, 0, 0, 0, 0, 0, 0, 0 }, { { 2, 0.328326851f, 0 }, { 10, 0.454342335f, 8 } } },
};

class GrowthTable : public testing::TestWithParam<GrowthCase>
{
};

TEST_P (GrowthTable, GrowsExactlyTheWorkedHits)
{
    const auto& c = GetParam();
    const Bar out = grow (c.cells, c.track, c.bar, c.length, c.greels);

    Bar expected;
    for (const auto& g : c.grown)
        expected.cells[g.position] = { g.velocity, g.parent };
    for (int p = 0; p < greel::numSteps; ++p)
    {
        EXPECT_EQ (out.cells[p].velocity, expected.cells[p].velocity) << "position " << p;
        EXPECT_EQ (out.cells[p].parent, expected.cells[p].parent) << "position " << p;
    }
}

INSTANTIATE_TEST_SUITE_P (Rules, GrowthTable, testing::ValuesIn (growthCases),
                          [] (const testing::TestParamInfo<GrowthCase>& info)
                          {
                              std::string name;
                              for (const char* ch = info.param.name; *ch != '\0'; ++ch)
                                  name += std::isalnum ((unsigned char) *ch) ? *ch : '_';
                              return name;
                          });

const Row defaultRows[4] = {
    rowOf ({ { 0, 112 }, { 4, 112 }, { 8, 112 }, { 12, 112 } }),
    rowOf ({ { 4, 100 }, { 12, 100 } }),
    rowOf ({ { 2, 80 }, { 6, 80 }, { 10, 80 }, { 14, 80 } }),
    rowOf ({ { 15, 70 } }),
};

Row mixedRow (uint32_t seed)
{
    Row row {};
    for (auto& cell : row)
    {
        seed = seed * 1664525u + 1013904223u;
        cell = (seed >> 28) < 5 ? (int) (1 + (seed >> 8) % 127) : 0;
    }
    return row;
}

bool nothingGrown (const Bar& bar)
{
    return bar == Bar {};
}
} // namespace

TEST (Growth, NothingGrowsWithoutRoomOrAmount)
{
    Row full;
    full.fill (90);
    const Row firstFour = rowOf ({ { 0, 90 }, { 1, 90 }, { 2, 90 }, { 3, 90 } });
    for (int track = 0; track < greel::numTracks; ++track)
        for (int bar = 0; bar < 8; ++bar)
        {
            SCOPED_TRACE (testing::Message() << "track " << track << " bar " << bar);
            EXPECT_TRUE (nothingGrown (grow (defaultRows[track % 4], track, bar, 16, 0.0099f)));
            EXPECT_TRUE (nothingGrown (grow (mixedRow (7u + (uint32_t) track), track, bar, 16, 0.0f)));
            EXPECT_TRUE (nothingGrown (grow (Row {}, track, bar, 16, 1.0f)));
            EXPECT_TRUE (nothingGrown (grow (full, track, bar, 16, 1.0f)));
            EXPECT_TRUE (nothingGrown (grow (firstFour, track, bar, 4, 1.0f)));
        }
}

TEST (Growth, OutsideTheGridNothingGrows)
{
    greel::Pattern pattern;
    for (auto& cell : pattern.cells)
        cell.store (100);
    for (int p = 0; p < greel::numSteps; p += 2)
        pattern.setCell (7, p, 0);
    for (auto [track, length] : { std::pair { -1, 16 }, { 8, 16 }, { 7, 17 }, { 7, 0 } })
    {
        Bar out;
        out.cells[3] = { 0.5f, 1 };
        greelBar (pattern, track, 0, length, 1.0f, out.cells);
        EXPECT_TRUE (nothingGrown (out)) << "track " << track << " length " << length;
    }
}

TEST (Growth, ShortBarIgnoresCellsBeyondItsLength)
{
    const Row withTail = rowOf ({ { 1, 100 }, { 4, 127 }, { 6, 60 }, { 9, 90 }, { 15, 110 } });
    const Row headOnly = rowOf ({ { 1, 100 } });
    for (int track = 0; track < greel::numTracks; ++track)
        for (int bar = 0; bar < 8; ++bar)
            for (float greels : { 0.3f, 0.6f, 0.9f, 1.0f })
            {
                SCOPED_TRACE (testing::Message() << "track " << track << " bar " << bar << " g " << greels);
                const Bar out = grow (withTail, track, bar, 4, greels);
                EXPECT_TRUE (out == grow (headOnly, track, bar, 4, greels));
                for (int p = 4; p < greel::numSteps; ++p)
                    EXPECT_EQ (out.cells[p].parent, -1);
            }
}

TEST (Growth, BarPairsShareTheirGrowth)
{
    const auto fillsPossible = [] (int track, int bar, float greels)
    {
        return bar % 4 == 3 && ((track == 1 && greels > 0.55f) || (track == 4 && greels > 0.4f));
    };
    int differing = 0;
    for (int track = 0; track < greel::numTracks; ++track)
        for (uint32_t seed = 1; seed < 6; ++seed)
        {
            const Row row = mixedRow (seed * 31u + (uint32_t) track);
            for (float greels : { 0.3f, 0.5f, 0.7f, 0.9f, 1.0f })
            {
                SCOPED_TRACE (testing::Message() << "track " << track << " seed " << seed << " g " << greels);
                for (int k = 0; k < 12; ++k)
                {
                    const Bar even = grow (row, track, 2 * k, 16, greels);
                    const Bar odd = grow (row, track, 2 * k + 1, 16, greels);
                    if (fillsPossible (track, 2 * k + 1, greels))
                        differing += even == odd ? 0 : 1;
                    else
                        EXPECT_TRUE (even == odd) << "bars " << 2 * k << ", " << 2 * k + 1;
                }
                // Before zero the pairs are (-1, 0, 1), (-2, -3), (-4, -5): division truncates.
                const Bar zero = grow (row, track, 0, 16, greels);
                EXPECT_TRUE (grow (row, track, -1, 16, greels) == zero);
                EXPECT_TRUE (grow (row, track, -2, 16, greels) == grow (row, track, -3, 16, greels));
                EXPECT_TRUE (grow (row, track, -4, 16, greels) == grow (row, track, -5, 16, greels));
            }
        }
    EXPECT_GT (differing, 0); // the fourth-bar fills did show up somewhere
}

// With one planted hit on these tracks the limit never binds, so a position is grown exactly
// when its candidate is kept: the grown set may only gain positions as g rises.
TEST (Growth, RaisingGreelsNeverDropsAKeptCandidate)
{
    int gained = 0;
    for (int track : { 4, 5, 6, 7 })
        for (int v = 0; v < greel::numSteps; ++v)
            for (int bar : { 0, 1, 2, 4, 5, 6, 8, 9, 10, 12 })
            {
                const Row row = rowOf ({ { v, 100 } });
                bool before[greel::numSteps] = {};
                for (int i = 1; i <= 100; ++i)
                {
                    const float greels = (float) i / 100.0f;
                    const Bar out = grow (row, track, bar, 16, greels);
                    for (int p = 0; p < greel::numSteps; ++p)
                    {
                        const bool now = out.cells[p].parent >= 0;
                        ASSERT_FALSE (before[p] && ! now)
                            << "track " << track << " v " << v << " bar " << bar << " g " << greels << " p " << p;
                        gained += now && ! before[p] ? 1 : 0;
                        before[p] = now;
                    }
                }
            }
    EXPECT_GT (gained, 100);
}

TEST (Growth, GrownHitsStayInRangeOnEmptySteps)
{
    for (int track = 0; track < greel::numTracks; ++track)
        for (uint32_t seed = 1; seed < 8; ++seed)
        {
            Row row = mixedRow (seed * 7u + (uint32_t) track);
            if (seed % 2 == 0)
                for (auto& cell : row)
                    cell = cell > 0 ? (seed % 4 == 0 ? 127 : 1) : 0;
            for (int length : { 4, 7, 16 })
                for (int bar = 0; bar < 8; ++bar)
                    for (float greels : { 0.2f, 0.5f, 0.8f, 1.0f })
                    {
                        const Bar out = grow (row, track, bar, length, greels);
                        for (int p = 0; p < greel::numSteps; ++p)
                        {
                            if (out.cells[p].parent < 0)
                            {
                                EXPECT_EQ (out.cells[p].velocity, 0.0f);
                                continue;
                            }
                            SCOPED_TRACE (testing::Message() << "track " << track << " seed " << seed << " len "
                                                             << length << " bar " << bar << " p " << p);
                            EXPECT_LT (p, length);
                            EXPECT_EQ (row[(size_t) p], 0);
                            EXPECT_LT (out.cells[p].parent, length);
                            EXPECT_GE (row[(size_t) out.cells[p].parent], 1);
                            EXPECT_GE (out.cells[p].velocity, 0.05f);
                            EXPECT_LE (out.cells[p].velocity, 0.95f);
                        }
                    }
        }
}

TEST (Growth, LoneHatFeedsEveryGrownHat)
{
    const Row row = rowOf ({ { 0, 100 } });
    int grown = 0;
    for (int bar = 0; bar < 16; ++bar)
    {
        const Bar out = grow (row, 2, bar, 16, 1.0f);
        for (int p = 1; p < greel::numSteps; ++p)
            if (out.cells[p].parent >= 0)
            {
                EXPECT_EQ (out.cells[p].parent, 0) << "bar " << bar << " p " << p;
                ++grown;
            }
    }
    EXPECT_GT (grown, 16);
}
