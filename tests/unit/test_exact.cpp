// The exact evaluators' correction: which harmonics are summed directly, and
// how the sum meets the table value.
#include "core_tables.h"

#include "waves/tablechoice.h"

#include <cmath>
#include <limits>

namespace {

using ondavi_test::CoreTables;
using ondavi_test::RecordingSine;
using ondavi_test::same_bits;
using ondavi_test::SineSource;

struct Member {
    const char *name;
    t_wavefunc wave;
    float ***bank;
    t_partialfunc partial;
    bool odd;    // odd harmonics only
    float sign;  // saw is the falling series negated
};

const Member members[] = {
    {"saw", ondavi_saw, &ondavi_sawwave_table, ondavi_sawwavepart, false, -1.0f},
    {"rsaw", ondavi_rsaw, &ondavi_sawwave_table, ondavi_sawwavepart, false, 1.0f},
    {"square", ondavi_square, &ondavi_square_table, ondavi_squarepart, true, 1.0f},
    {"triangle", ondavi_triangle, &ondavi_triangle_table, ondavi_trianglepart, true, 1.0f},
    {"sawtriangle", ondavi_sawtriangle, &ondavi_sawtriangle_table, ondavi_sawtrianglepart, false, 1.0f},
};

using ExactEvaluators = CoreTables;

// Phase 1/1024 makes every sine argument k/1024 exact, so the recorded
// arguments give back the harmonic numbers.
std::vector<unsigned> direct_harmonics(t_wavefunc wave, unsigned n)
{
    const RecordingSine recording{ondavi_sin_4point};
    wave(n, 1.0f / 1024, 0.0f);
    std::vector<unsigned> ks;
    for (float x : RecordingSine::arguments)
        ks.push_back(static_cast<unsigned>(x * 1024.0f));
    return ks;
}

std::vector<unsigned> range(unsigned first, unsigned last, unsigned step)
{
    std::vector<unsigned> ks;
    for (unsigned k = first; k <= last; k += step)
        ks.push_back(k);
    return ks;
}

struct CorrectionCase {
    unsigned n;
    std::vector<unsigned> every;  // series of every harmonic
    std::vector<unsigned> odd;    // series of odd harmonics
};

TEST_F(ExactEvaluators, SumTheHarmonicsTheTableLacksOrHoldsInExcess)
{
    const CorrectionCase cases[] = {
        {0, range(1, 8, 1), {1, 3, 5, 7}},  // table 0 removed whole
        {1, range(2, 8, 1), {3, 5, 7}},     // harmonic 1 stays
        {3, range(4, 8, 1), {5, 7}},        // odd N: from N + 2
        {8, {}, {}},                        // a table's own count
        {11, {9, 10, 11}, {9, 11}},         // table 0 plus three
        {12, {13, 14, 15, 16}, {13, 15}},   // table 1 less four
        {13, {14, 15, 16}, {15}},
        {15, {16}, {}},  // 17..16 is empty
        {16, {}, {}},
        {20, {17, 18, 19, 20}, {17, 19}},  // 2.5 rounds to 2
        {1104, {}, {}},
        {1108, range(1105, 1108, 1), {1105, 1107}},
        {1109, range(1105, 1109, 1), {1105, 1107, 1109}},
        {1200, range(1105, 1200, 1), range(1105, 1199, 2)},
    };
    for (const CorrectionCase &c : cases)
        for (const Member &m : members) {
            SCOPED_TRACE(std::string(m.name) + " N=" + std::to_string(c.n));
            EXPECT_EQ(direct_harmonics(m.wave, c.n), m.odd ? c.odd : c.every);
        }
}

// B + D or B - D, one single-precision rounding, with B the four-point read of
// the nearest table and D the series' own partial sum.
TEST_F(ExactEvaluators, ValueIsTableReadPlusOrMinusPartialSum)
{
    const float phases[] = {0.0f, 0.1f, 0.25f, 0.3f, 0.5f, 0.7071f, 0.999f, 1.0f, -0.4f, 37.3f};
    const unsigned counts[] = {0, 1, 2, 3, 4, 7, 8, 11, 12, 13, 15, 19, 20, 100, 1099, 1104, 1108, 1109, 1150};
    for (const Member &m : members)
        for (unsigned n : counts)
            for (float phase : phases) {
                const t_ondavi_table t = ondavi_nearesttable(n);
                const float base = ondavi_lookup4((*m.bank)[t.index], phase);
                float v = base;
                if (n > t.top)
                    v = base + m.partial(t.top + 1, n, phase);
                else if (n < t.top)
                    v = base - m.partial(m.odd && n % 2 ? n + 2 : n + 1, t.top, phase);
                ASSERT_TRUE(same_bits(m.wave(n, phase, 0.3f), m.sign * v))
                    << m.name << " N=" << n << " phase " << phase;
            }
}

TEST_F(ExactEvaluators, SawIsRsawNegatedToTheBit)
{
    for (unsigned n = 0; n <= 1200; n += n < 40 ? 1 : 37)
        for (int i = -50; i <= 2100; i += 7) {
            const float phase = static_cast<float>(i) / 2048.0f + 0x1p-13f;
            ASSERT_TRUE(same_bits(ondavi_saw(n, phase, 0.0f), -ondavi_rsaw(n, phase, 0.0f))) << n << " " << phase;
        }
}

TEST_F(ExactEvaluators, WidthIsIgnoredAndPhaseOneIsPhaseZero)
{
    for (const Member &m : members)
        for (unsigned n : {0u, 5u, 12u, 100u, 1104u, 1109u}) {
            SCOPED_TRACE(std::string(m.name) + " N=" + std::to_string(n));
            EXPECT_TRUE(same_bits(m.wave(n, 1.0f, 0.0f), m.wave(n, 0.0f, 0.0f)));
            for (float width : {-3.0f, 0.5f, 1.25f, 1e30f, std::numeric_limits<float>::quiet_NaN()})
                EXPECT_TRUE(same_bits(m.wave(n, 0.3f, width), m.wave(n, 0.3f, 0.0f)));
        }
}

TEST_F(ExactEvaluators, ShapesWithAllHarmonics)
{
    const unsigned n = ONDAVI_MAXHARMONICS;
    EXPECT_NEAR(ondavi_rsaw(n, 0.25f, 0), 0.5, 1e-3);
    EXPECT_NEAR(ondavi_saw(n, 0.25f, 0), -0.5, 1e-3);
    EXPECT_NEAR(ondavi_square(n, 0.25f, 0), 1.0, 1e-3);
    EXPECT_NEAR(ondavi_square(n, 0.75f, 0), -1.0, 1e-3);
    EXPECT_NEAR(ondavi_triangle(n, 0.25f, 0), 1.0, 1e-3);
    EXPECT_NEAR(ondavi_triangle(n, 0.75f, 0), -1.0, 1e-3);
    EXPECT_NEAR(ondavi_sawtriangle(n, 0.25f, 0), 0.5, 1e-3);
    // N = 0 removes every harmonic of table 0: close to silence.
    for (const Member &m : members)
        for (float phase : {0.1f, 0.3f, 0.6f, 0.9f})
            EXPECT_NEAR(m.wave(0, phase, 0), 0.0, 1e-4) << m.name;
}

}  // namespace
