// Which table serves a harmonic count, for both families of evaluators.
#include "core_tables.h"

#include "waves/tablechoice.h"

namespace {

struct Choice {
    unsigned n;
    unsigned index;
};

TEST(TableChoice, NearestTableRoundsHalvesToEven)
{
    // N / 8 to nearest, halves to even, kept to tables 0 .. 137.
    const Choice cases[] = {
        {0, 0},
        {3, 0},
        {4, 0} /* 0.5 -> 0 */,
        {11, 0},
        {12, 1} /* 1.5 -> 2 */,
        {16, 1},
        {20, 1} /* 2.5 -> 2 */,
        {21, 2},
        {27, 2},
        {28, 3} /* 3.5 -> 4 */,
        {36, 3} /* 4.5 -> 4 */,
        {44, 5} /* 5.5 -> 6 */,
        {100, 11} /* 12.5 -> 12 */,
        {1099, 136},
        {1100, 137},
        {1104, 137},
        {1108, 137} /* 138.5 -> 138 */,
        {1112, 137},
        {100000, 137},
        {4294967295u, 137},
    };
    for (const Choice &c : cases) {
        SCOPED_TRACE(c.n);
        const t_ondavi_table t = ondavi_nearesttable(c.n);
        EXPECT_EQ(t.index, c.index);
        EXPECT_EQ(t.top, ONDAVI_HARMSTEP * (c.index + 1));
    }
    // Never more than four harmonics away for N from 4 to 1108.
    for (unsigned n = 4; n <= 1108; ++n) {
        const t_ondavi_table t = ondavi_nearesttable(n);
        ASSERT_LE(t.top > n ? t.top - n : n - t.top, 4u) << n;
    }
}

TEST(TableChoice, ApproximateTableRoundsDown)
{
    // floor(N / 8), at least 1 and at most 138, minus one.
    const Choice cases[] = {
        {0, 0},      {7, 0},      {8, 0},      {12, 0},          {15, 0},
        {16, 1},     {23, 1},     {24, 2},     {100, 11},        {1103, 136},
        {1104, 137}, {1105, 137}, {1200, 137}, {16777217u, 137}, {4294967295u, 137},
    };
    for (const Choice &c : cases)
        EXPECT_EQ(ondavi_floortable(c.n), c.index) << c.n;
    // For N from 8 to 1104 the table holds the largest multiple of 8 not above N.
    for (unsigned n = 8; n <= ONDAVI_MAXHARMONICS; ++n)
        ASSERT_EQ(ONDAVI_HARMSTEP * (ondavi_floortable(n) + 1), n / 8 * 8) << n;
}

}  // namespace
