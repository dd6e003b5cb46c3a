// The harmonic series' partial sums.
#include "core_tables.h"

#include <cmath>
#include <random>

namespace {

using ondavi_test::RecordingSine;
using ondavi_test::same_bits;
using ondavi_test::SineSource;

// The sums of the banks' build: with the math library's sine.
class PartialSums : public ::testing::Test {
protected:
    SineSource source{ondavi_sin_real};
};

struct QuotedCase {
    const char *series;
    t_partialfunc partial;
    unsigned first, last;
    float phase;
    double value;
};

TEST_F(PartialSums, QuotedValues)
{
    const QuotedCase cases[] = {
        {"saw 1..8", ondavi_sawwavepart, 1, 8, 0.25f, 0.4607915},
        {"square 1..8", ondavi_squarepart, 1, 8, 0.25f, 0.9215829},
        {"triangle 1..8", ondavi_trianglepart, 1, 8, 0.25f, 0.9495978},
        {"sawtriangle 1..8", ondavi_sawtrianglepart, 1, 8, 0.25f, 0.4888063},
        {"saw 1..1104", ondavi_sawwavepart, 1, 1104, 0.125f, 0.7493039},
        {"triangle 1..1104", ondavi_trianglepart, 1, 1104, 0.125f, 0.5},
        {"sawtriangle 1..1104", ondavi_sawtrianglepart, 1, 1104, 0.125f, -0.2493039},
        {"square 1..1104", ondavi_squarepart, 1, 1104, 0.125f, 0.9991845},
    };
    for (const QuotedCase &c : cases) {
        SCOPED_TRACE(c.series);
        EXPECT_NEAR(c.partial(c.first, c.last, c.phase), c.value, 6e-8);
    }
    // Single terms at a quarter cycle: (2/pi)/k with the sign of sin(k pi/2),
    // and the triangle's sigma(3) = -1 turning sin(3 pi/2) = -1 positive.
    EXPECT_NEAR(ondavi_sawwavepart(1, 1, 0.25f), 0.636620, 5e-7);
    EXPECT_NEAR(ondavi_sawwavepart(3, 3, 0.25f), -0.212207, 5e-7);
    EXPECT_TRUE(same_bits(ondavi_sawwavepart(1, 1, 0.25f), static_cast<float>(0.6366197723675814)));
    EXPECT_TRUE(
        same_bits(ondavi_trianglepart(3, 3, 0.25f), static_cast<float>((-1.0 / 9.0) * -1.0 * 0.8105694691387022)));
}

TEST_F(PartialSums, ZeroAtPhaseZeroAndForAnEmptyRange)
{
    const RecordingSine recording{ondavi_sin_real};
    for (t_partialfunc p : {ondavi_sawwavepart, ondavi_squarepart, ondavi_trianglepart, ondavi_sawtrianglepart}) {
        EXPECT_TRUE(same_bits(p(9, 8, 0.3f), 0.0f));
        EXPECT_TRUE(same_bits(p(4000000000u, 5, 0.3f), 0.0f));
    }
    EXPECT_TRUE(RecordingSine::arguments.empty());  // an empty range calls no sine
    for (t_partialfunc p : {ondavi_sawwavepart, ondavi_squarepart, ondavi_trianglepart, ondavi_sawtrianglepart})
        EXPECT_EQ(p(1, 1104, 0.0f), 0.0f);
}

struct VisitCase {
    const char *series;
    t_partialfunc partial;
    unsigned first, last;
    std::vector<float> harmonics;
};

// Which harmonics are visited, in which order, and with which sine argument:
// k * phase in single precision, unreduced.
TEST_F(PartialSums, VisitsItsHarmonicsInOrder)
{
    const RecordingSine recording{ondavi_sin_real};
    const VisitCase cases[] = {
        {"saw", ondavi_sawwavepart, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"sawtriangle", ondavi_sawtrianglepart, 13, 16, {13, 14, 15, 16}},
        {"square, odd first", ondavi_squarepart, 1, 8, {1, 3, 5, 7}},
        {"square, even first", ondavi_squarepart, 2, 8, {2, 4, 6, 8}},
        {"triangle", ondavi_trianglepart, 13, 16, {13, 15}},
        {"triangle, one term", ondavi_trianglepart, 17, 17, {17}},
        {"square up to UINT_MAX does not wrap",
         ondavi_squarepart,
         4294967291u,
         4294967295u,
         {4294967291.0f, 4294967293.0f, 4294967295.0f}},
        {"saw up to UINT_MAX does not wrap",
         ondavi_sawwavepart,
         4294967294u,
         4294967295u,
         {4294967294.0f, 4294967295.0f}},
    };
    const float phase = 0.3f;
    for (const VisitCase &c : cases) {
        SCOPED_TRACE(c.series);
        RecordingSine::arguments.clear();
        c.partial(c.first, c.last, phase);
        std::vector<float> want;
        for (float k : c.harmonics)
            want.push_back(k * phase);
        EXPECT_EQ(RecordingSine::arguments, want);
    }
}

TEST_F(PartialSums, EvenHarmonicOfTheSquareIsNotSkipped)
{
    // (4/pi) sin(pi)/2: tiny, but the term of harmonic 2 and not 0.
    const float v = ondavi_squarepart(2, 2, 0.25f);
    EXPECT_NE(v, 0.0f);
    EXPECT_TRUE(same_bits(v, static_cast<float>((1.0 / 2) * std::sin(0.5 * 6.283185307179586) * 1.2732395447351628)));
}

// The sums written out the slow way: the terms in double precision in
// increasing k, the factor applied, one rounding.
float reference_sum(int series, unsigned first, unsigned last, float phase)
{
    double t = 0, s = 0;
    const unsigned step = series == 1 || series == 2 ? 2 : 1;
    for (unsigned k = first; k <= last; k += step) {
        const float kf = static_cast<float>(k);
        const double sine = ondavi_sin(kf * phase);
        const double sign = k % 4 == 3 ? -1.0 : 1.0;
        if (series != 2)
            s += (1.0 / k) * sine;
        if (series == 2 || (series == 3 && k % 2 == 1))
            t += sign * (sine / static_cast<double>(kf * kf));
    }
    switch (series) {
    case 0:
        return static_cast<float>(s * 0.6366197723675814);
    case 1:
        return static_cast<float>(s * 1.2732395447351628);
    case 2:
        return static_cast<float>(t * 0.8105694691387022);
    default:
        return static_cast<float>((t * 1.2732395447351628 - s) * 0.6366197723675814);
    }
}

TEST_F(PartialSums, MatchTheSlowSumToTheBit)
{
    const t_partialfunc series[] = {ondavi_sawwavepart, ondavi_squarepart, ondavi_trianglepart, ondavi_sawtrianglepart};
    std::mt19937 rng(22);
    std::uniform_real_distribution<float> phase(-2.0f, 2.0f);
    for (int i = 0; i < 4000; ++i) {
        const int which = i % 4;
        const unsigned first = 1 + rng() % 1200;
        const unsigned last = first + rng() % 12;
        const float p = phase(rng);
        ASSERT_TRUE(same_bits(series[which](first, last, p), reference_sum(which, first, last, p)))
            << "series " << which << " harmonics " << first << ".." << last << " phase " << p;
    }
}

}  // namespace
