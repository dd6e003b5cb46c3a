// The phase split and the four-point read: the arithmetic every table access
// shares, pinned to the bit.
#include "core_tables.h"

#include <cmath>
#include <limits>
#include <random>

namespace {

using ondavi_test::bits;
using ondavi_test::same_bits;

// floor(s') mod 2048 and s' - floor(s'), s' being 2048 * phase on the 2^-32
// grid, computed with floor and fmod instead of the bias trick.
t_ondavi_split reference_split(float phase)
{
    const float scaled = phase * 2048.0f;
    if (!std::isfinite(scaled))
        return {0, 0.0f};
    double s = scaled;
    if (std::fabs(s) >= 524288.0)
        s = std::fmod(s, 2048.0);
    const double grid = std::nearbyint(s * 4294967296.0) / 4294967296.0;
    const double whole = std::floor(grid);
    const double index = whole - 2048.0 * std::floor(whole / 2048.0);
    return {static_cast<unsigned>(index), static_cast<float>(grid - whole)};
}

struct SplitCase {
    const char *what;
    float phase;
    unsigned index;
    float fraction;
};

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

const SplitCase split_cases[] = {
    {"zero", 0.0f, 0, 0.0f},
    {"minus zero", -0.0f, 0, 0.0f},
    {"a quarter", 0.25f, 512, 0.0f},
    {"one cycle is phase 0, not point 2049", 1.0f, 0, 0.0f},
    {"one step below 0 wraps to the last index", -1.0f / 2048, 2047, 0.0f},
    {"0.1 in single precision", 0.1f, 204, 0.1f * 2048.0f - 204.0f},
    {"300.25 reduces exactly", 300.25f, 512, 0.0f},
    {"300.25 + 2^-15 keeps its fraction", 300.25f + 0x1p-15f, 512, 0.0625f},
    {"2^18 + 0.75", 262144.75f, 1536, 0.0f},
    {"-(2^18 + 0.75) is +0.25", -262144.75f, 512, 0.0f},
    {"-256, the bottom of the direct range", -256.0f, 0, 0.0f},
    {"256, the top of it", 256.0f, 0, 0.0f},
    {"just below 256", 256.0f - 0x1p-16f, 2047, 0.96875f},
    {"-2^-45 rounds onto 0 of the 2^-32 grid", -0x1p-45f, 0, 0.0f},
    {"a fraction within 2^-25 of 1 becomes 1", -0x1p-37f, 2047, 1.0f},
    {"1 - 2^-25 ties to the even 1", -0x1p-36f, 2047, 1.0f},
    {"1 - 2^-24 is a float and stays", -0x1p-35f, 2047, 1.0f - 0x1p-24f},
    {"huge but finite after scaling", 1e35f, 0, 0.0f},
    {"scaling overflows", std::numeric_limits<float>::max(), 0, 0.0f},
    {"NaN", nan, 0, 0.0f},
    {"+inf", inf, 0, 0.0f},
    {"-inf", -inf, 0, 0.0f},
    {"the smallest subnormal", std::numeric_limits<float>::denorm_min(), 0, 0.0f},
};

TEST(PhaseSplit, Corners)
{
    for (const SplitCase &c : split_cases) {
        SCOPED_TRACE(c.what);
        const t_ondavi_split split = ondavi_phasesplit(c.phase);
        EXPECT_EQ(split.index, c.index);
        EXPECT_TRUE(same_bits(split.fraction, c.fraction));
    }
    EXPECT_FLOAT_EQ(0.1f * 2048.0f - 204.0f, 0.80000305f);
}

// Floats of every exponent and sign, NaNs and infinities included, against a
// split computed with floor and fmod.
TEST(PhaseSplit, MatchesFloorAndFmodOverAllExponents)
{
    std::mt19937 rng(2048);
    for (int i = 0; i < 300000; ++i) {
        const auto phase = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        const t_ondavi_split split = ondavi_phasesplit(phase);
        const t_ondavi_split want = reference_split(phase);
        ASSERT_EQ(split.index, want.index) << "phase " << phase;
        ASSERT_TRUE(same_bits(split.fraction, want.fraction)) << "phase " << phase;
    }
}

// Phases near the cycle, where the running phase lives, and the wider range
// that "ft1" can give it.
TEST(PhaseSplit, MatchesFloorAndFmodNearTheCycle)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> cycle(-2.0f, 2.0f), wide(-300.0f, 300.0f);
    for (int i = 0; i < 200000; ++i) {
        const float phase = i % 2 ? cycle(rng) : wide(rng);
        const t_ondavi_split split = ondavi_phasesplit(phase);
        const t_ondavi_split want = reference_split(phase);
        ASSERT_EQ(split.index, want.index) << "phase " << phase;
        ASSERT_TRUE(same_bits(split.fraction, want.fraction)) << "phase " << phase;
    }
}

TEST(BiasSplit, GivesTheIntegerBitsAndTheExactFraction)
{
    const t_ondavi_biassplit a = ondavi_biassplit(-0.25);
    EXPECT_EQ(a.index, 2047u);
    EXPECT_TRUE(same_bits(a.fraction, 0.75));
    const t_ondavi_biassplit b = ondavi_biassplit(4095.5);
    EXPECT_EQ(b.index, 2047u);
    EXPECT_TRUE(same_bits(b.fraction, 0.5));
    // 2^-33 is half a grid step: ties to even, onto 0.
    const t_ondavi_biassplit c = ondavi_biassplit(0x1p-33);
    EXPECT_EQ(c.index, 0u);
    EXPECT_TRUE(same_bits(c.fraction, 0.0));
    const t_ondavi_biassplit d = ondavi_biassplit(3.0 * 0x1p-33);
    EXPECT_TRUE(same_bits(d.fraction, 0x1p-31));
}

// The interpolation written out step by step in its mix of precisions.
float reference_interp4(const float *t, unsigned i, float f)
{
    const float e = t[i + 2] - t[i + 1];
    const float three_e = 3.0f * e;
    const float g = (t[i + 3] - t[i]) - three_e;
    const float two_y0 = 2.0f * t[i];
    const float three_y1 = 3.0f * t[i + 1];
    const float h = (t[i + 3] + two_y0) - three_y1;
    const float fg = f * g;
    const float x = fg + h;
    const double one_minus_f = 1.0 - static_cast<double>(f);
    const double scaled = (one_minus_f * static_cast<double>(x)) * 0.16666670143604279;
    const double y = static_cast<double>(e) - scaled;
    return static_cast<float>(static_cast<double>(t[i + 1]) + static_cast<double>(f) * y);
}

TEST(Interp4, MatchesTheStepsToTheBit)
{
    EXPECT_EQ(bits(static_cast<double>(0.1666667f)), bits(0.16666670143604279));
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> value(-1.5f, 1.5f), unit(0.0f, 1.0f);
    std::vector<float> table(ONDAVI_TABPOINTS);
    for (int round = 0; round < 20; ++round) {
        for (float &v : table)
            v = value(rng);
        for (int i = 0; i < 5000; ++i) {
            const unsigned index = rng() % ONDAVI_TABSIZE;
            // Fractions of every size, down to the ones where 1 - f is not a float.
            const float f = i % 3 ? unit(rng) : std::ldexp(unit(rng), -static_cast<int>(rng() % 40));
            ASSERT_TRUE(same_bits(ondavi_interp4(table.data(), index, f), reference_interp4(table.data(), index, f)));
        }
    }
}

TEST(Interp4, EndsAndCubics)
{
    // A cubic through the four points is reproduced, up to rounding.
    std::vector<float> table(ONDAVI_TABPOINTS);
    auto cubic = [](double x) { return 0.001 * (x * x * x - 3 * x * x + 2 * x - 5); };
    for (unsigned j = 0; j < 8; ++j)
        table[j] = static_cast<float>(cubic(j));
    for (float f : {0.25f, 0.5f, 0.8f})
        EXPECT_NEAR(ondavi_interp4(table.data(), 2, f), cubic(3 + f), 1e-7);
    // At fraction 0 the read is point index + 1 itself; at 1 it is point
    // index + 2 up to rounding.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (float &v : table)
        v = value(rng);
    for (unsigned i : {0u, 1u, 1000u, 2047u}) {
        EXPECT_TRUE(same_bits(ondavi_interp4(table.data(), i, 0.0f), table[i + 1]));
        EXPECT_NEAR(ondavi_interp4(table.data(), i, 1.0f), table[i + 2], 1e-6);
    }
}

TEST(Lookup4, IsTheInterpolationAtTheSplit)
{
    std::vector<float> table(ONDAVI_TABPOINTS);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f), phase(-3.0f, 3.0f);
    for (float &v : table)
        v = value(rng);
    for (int i = 0; i < 10000; ++i) {
        const float p = phase(rng);
        const t_ondavi_split split = reference_split(p);
        ASSERT_TRUE(
            same_bits(ondavi_lookup4(table.data(), p), ondavi_interp4(table.data(), split.index, split.fraction)));
    }
    // Index 2047 with fraction 1 reads up to point 2050 and no further (ASan
    // watches) and gives point 2049, at phase 1.
    EXPECT_NEAR(ondavi_lookup4(table.data(), -0x1p-37f), table[2049], 1e-6);
    for (float odd : {nan, inf, -inf, 1e30f, -1e30f})
        EXPECT_TRUE(same_bits(ondavi_lookup4(table.data(), odd), table[1]));
}

}  // namespace
