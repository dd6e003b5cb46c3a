// The exact pulse: two falling sawtooths `width` apart plus an offset.
#include "core_tables.h"
#include "slow_series.h"

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace ondavi_test;

using ExactPulse = CoreTables;

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// The pulse must use the same arithmetic as the two rsaw calls: a result that is merely close
// fails here, so a change to how either is computed or rounded has to keep the bits of both in
// step.
TEST_F(ExactPulse, IsTheDifferenceOfTwoRsawsPlusTheOffsetToTheBit)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> phase(-1.5f, 2.5f), width(-2.0f, 3.0f);
    const unsigned counts[] = {0, 1, 3, 8, 12, 13, 20, 100, 1104, 1108, 1109, 1130};
    for (unsigned n : counts)
        for (int i = 0; i < 300; ++i) {
            // Every tenth width is rounded to a quarter, e.g. 0.3 * 4 = 1.2 becomes 1 and gives
            // 0.25, so exact widths such as 0, 0.5 and 1 turn up as well.
            const float p = phase(rng), w = i % 10 ? width(rng) : std::round(width(rng) * 4) / 4;
            const float d = ondavi_rsaw(n, p + w, 0.0f) - ondavi_rsaw(n, p, 0.0f);
            // The offset equals 2w - 1 (-0.5 for w = 0.25). It stays in this form because another
            // arrangement may round differently.
            ASSERT_TRUE(same_bits(ondavi_pulse(n, p, w), d + (0.5f - w) * -2.0f))
                << "N=" << n << " phase " << p << " width " << w;
        }
}

// With width 0 both sawtooths are read at one phase and cancel, leaving the offset -1. NaN and
// infinite phases must not reach the subtraction as such, since NaN - NaN is NaN.
TEST_F(ExactPulse, WidthZeroIsMinusOneExactly)
{
    const float phases[] = {0.0f, 0.1f, 0.5f, 0.999f, 1.0f, -0.3f, 300.25f, nan, inf, -inf, 1e30f};
    for (unsigned n : {0u, 1u, 7u, 12u, 100u, 1104u, 1109u})
        for (float p : phases)
            EXPECT_TRUE(same_bits(ondavi_pulse(n, p, 0.0f), -1.0f)) << "N=" << n << " phase " << p;
}

// The ideal shape is +1 over the last `width` of the cycle and -1 before it.
// Away from the edges the truncated series rings by little.
struct ShapeCase {
    float width;
    float phase;
    double value;
};

TEST_F(ExactPulse, LevelsAwayFromTheEdges)
{
    // Widths outside 0 to 1 shift the levels by 2. For width 1.25 at phase 0.875 the ideal
    // sawtooth 1 - 2 * phase gives 0.75 (at 2.125, wrapped to 0.125) less -0.75, and the offset
    // 1.5 makes 3.
    const ShapeCase cases[] = {
        {1.0f, 0.3f, 1.0},    {1.0f, 0.8f, 1.0},      {0.25f, 0.5f, -1.0},  {0.25f, 0.875f, 1.0},
        {0.5f, 0.25f, -1.0},  {0.5f, 0.75f, 1.0},     {1.25f, 0.3f, 1.0},   {1.25f, 0.6f, 1.0},
        {1.25f, 0.875f, 3.0}, {-0.25f, 0.125f, -3.0}, {-0.25f, 0.6f, -1.0}, {0.1f, 0.5f, -1.0},
    };
    for (const ShapeCase &c : cases)
        EXPECT_NEAR(ondavi_pulse(ONDAVI_MAXHARMONICS, c.phase, c.width), c.value, 2e-3)
            << "width " << c.width << " phase " << c.phase;
}

TEST_F(ExactPulse, WidthOneIsPlusOneUpToRounding)
{
    for (unsigned n : {8u, 100u, 1104u})
        for (int i = 0; i < 2048; i += 13) {
            // The added 2^-20 gives the split a nonzero fraction, and p + 1 is still exact in
            // single precision.
            const float p = static_cast<float>(i) / 2048.0f + 0x1p-20f;
            EXPECT_NEAR(ondavi_pulse(n, p, 1.0f), 1.0, 5e-5) << "N=" << n << " phase " << p;
        }
}

// Half a cycle flips the odd harmonics and keeps the even ones, so the difference is minus twice
// the odd ones; the offset is 0.
TEST_F(ExactPulse, HalfWidthIsTheSquareNegated)
{
    for (unsigned n : {1u, 8u, 12u, 13u, 100u, 1104u})
        for (int i = 0; i < 2048; i += 17) {
            const float p = static_cast<float>(i) / 2048.0f;
            EXPECT_NEAR(ondavi_pulse(n, p, 0.5f), -ondavi_square(n, p, 0.0f), 1e-4) << "N=" << n << " phase " << p;
        }
}

TEST_F(ExactPulse, MeanIsTwiceTheWidthLessOne)
{
    for (float w : {0.1f, 0.25f, 0.5f, 0.8f})
        for (unsigned n : {0u, 12u, 100u}) {
            double sum = 0;
            for (unsigned j = 0; j < ONDAVI_TABSIZE; ++j)
                sum += ondavi_pulse(n, static_cast<float>(j) / ONDAVI_TABSIZE, w);
            EXPECT_NEAR(sum / ONDAVI_TABSIZE, 2.0 * w - 1.0, 1e-4) << "N=" << n << " width " << w;
        }
    // With no harmonics only the offset is left.
    for (float w : {0.0f, 0.3f, 1.0f})
        for (float p : {0.1f, 0.45f, 0.7f})
            EXPECT_NEAR(ondavi_pulse(0, p, w), 2.0 * w - 1.0, 1e-4);
}

// Against the slow series: rsaw(phase + width) - rsaw(phase) + 2 width - 1.
TEST_F(ExactPulse, HoldsTheSawtoothHarmonicsUpToN)
{
    for (unsigned n : {0u, 1u, 5u, 12u, 13u, 20u, 37u, 100u, 1104u, 1109u})
        for (float w : {0.25f, 0.3f, 0.75f})
            for (float p : grid_phases()) {
                // w is a multiple of 2^-11, so p + w stays on the grid too.
                const float wg = std::round(w * 2048) / 2048;
                // The offset needs the rounded width too: 0.3 becomes 614/2048, and using 0.3
                // itself would be off by about 0.0004, beyond the tolerance.
                const double want = slow_sum(Falling, n, p + wg) - slow_sum(Falling, n, p) + 2.0 * wg - 1.0;
                EXPECT_NEAR(ondavi_pulse(n, p, wg), want, 8e-5) << "N=" << n << " width " << wg << " phase " << p;
            }
}

}  // namespace
