// The sine table and the two sine sources.
#include "core_tables.h"

#include <cmath>
#include <limits>

namespace {

using ondavi_test::CoreTables;
using ondavi_test::same_bits;

using SineTable = CoreTables;

TEST_F(SineTable, ExactAndDriftingPoints)
{
    const float *t = ondavi_sin_table;
    EXPECT_TRUE(same_bits(t[1], 0.0f));      // phase 0
    EXPECT_TRUE(same_bits(t[513], 1.0f));    // phase 1/4
    EXPECT_TRUE(same_bits(t[1537], -1.0f));  // phase 3/4
    // The angle is summed in single precision and drifts above j * 2pi/2048:
    // phase 1/2 and phase 1 are visibly not 0.
    EXPECT_NEAR(t[1025], -7.9552e-6, 1e-10);
    EXPECT_NEAR(t[2049], 1.6864e-5, 1e-9);
    // The guard points: sinf(-a) before 0, and two steps past the cycle.
    EXPECT_NEAR(t[0], -0.0030680, 1e-7);
    EXPECT_TRUE(same_bits(t[0], std::sin(-static_cast<float>(6.283185307179586 / 2048))));
    EXPECT_NEAR(t[2050], 0.0030849, 1e-6);
    EXPECT_NEAR(t[2048], -0.0030511, 1e-7);
}

TEST_F(SineTable, StepIsTwoPiOver2048InSinglePrecision)
{
    EXPECT_TRUE(same_bits(static_cast<double>(static_cast<float>(6.283185307179586 / 2048)), 0.003067961661145091));
    // Point 2049 is the sine of the summed angle 6.283202171325684.
    EXPECT_TRUE(same_bits(ondavi_sin_table[2049], std::sin(6.283202171325684f)));
}

struct SourceCase {
    float phase;
    double four_point;  // expected, within the tolerance
    double tolerance;
};

TEST_F(SineTable, FourPointSource)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const SourceCase cases[] = {
        {0.0f, 0.0, 0.0}, {0.25f, 1.0, 0.0},   {0.5f, -7.9552e-6, 1e-10}, {0.75f, -1.0, 0.0},
        {1.0f, 0.0, 0.0}, {300.25f, 1.0, 0.0}, {0.1f, 0.58778596, 1e-8},  {nan, 0.0, 0.0},
        {inf, 0.0, 0.0},  {-inf, 0.0, 0.0},    {-0.75f, 1.0, 0.0},        {1e30f, 0.0, 0.0},
    };
    for (const SourceCase &c : cases) {
        SCOPED_TRACE(c.phase);
        const double v = ondavi_sin_4point(c.phase);
        if (c.tolerance == 0.0)
            EXPECT_TRUE(same_bits(v, c.four_point));
        else
            EXPECT_NEAR(v, c.four_point, c.tolerance);
        // Always a single-precision value, widened.
        EXPECT_EQ(static_cast<double>(static_cast<float>(v)), v);
    }
    // Phase -1/2048 reads point 2048, not the guard point 0.
    EXPECT_TRUE(same_bits(ondavi_sin_4point(-1.0f / 2048), static_cast<double>(ondavi_sin_table[2048])));
    EXPECT_TRUE(same_bits(ondavi_sin_4point(0.1f), static_cast<double>(ondavi_lookup4(ondavi_sin_table, 0.1f))));
}

TEST(SineReal, MathLibraryInDoublePrecision)
{
    EXPECT_TRUE(same_bits(ondavi_sin_real(0.25f), 1.0));
    EXPECT_NEAR(ondavi_sin_real(0.5f), 1.2246e-16, 1e-20);
    EXPECT_NE(ondavi_sin_real(0.5f), 0.0);
    EXPECT_NEAR(ondavi_sin_real(0.1f), 0.58778526, 1e-8);
    // Not rounded to single precision.
    EXPECT_TRUE(same_bits(ondavi_sin_real(0.1f), std::sin(static_cast<double>(0.1f) * 6.283185307179586)));
    EXPECT_NE(static_cast<double>(static_cast<float>(ondavi_sin_real(0.1f))), ondavi_sin_real(0.1f));
}

// Across phases the four-point sine stays within the table's drift (1.7e-5
// at the end of the cycle) of the true sine.
TEST_F(SineTable, FourPointIsCloseToTheTrueSine)
{
    double worst = 0;
    for (int i = -3000; i <= 3000; ++i) {
        const float phase = static_cast<float>(i) / 997.0f;
        worst = std::max(worst, std::fabs(ondavi_sin_4point(phase) - ondavi_sin_real(phase)));
    }
    EXPECT_LT(worst, 2e-5);
}

}  // namespace
