// The approximate evaluators: one table read (two for the pulse), no direct
// harmonics.
#include "core_tables.h"
#include "slow_series.h"

#include "waves/tablechoice.h"

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace ondavi_test;

// One evaluator with what its result is checked against: the bank it reads, the sign put on the
// read, and the series that signed read should sum to.
struct Member {
    const char *name;
    t_wavefunc wave;
    // The address of the bank's global pointer, followed at each use, so this constant array can
    // be initialised before the tables are built.
    float ***bank;
    float sign;
    Series series;
};

const Member members[] = {
    {"saw", ondavi_saw_aprox, &ondavi_sawwave_table, -1.0f, Rising},
    {"rsaw", ondavi_rsaw_aprox, &ondavi_sawwave_table, 1.0f, Falling},
    {"square", ondavi_square_aprox, &ondavi_square_table, 1.0f, Square},
    {"triangle", ondavi_triangle_aprox, &ondavi_triangle_table, 1.0f, Triangle},
    {"sawtriangle", ondavi_sawtriangle_aprox, &ondavi_sawtriangle_table, 1.0f, SawTriangle},
};

using ApproximateEvaluators = CoreTables;

// Counts below the first table's 8 harmonics, on and between multiples of 8, around the last
// table's 1104, and the largest unsigned value, which must still pick an existing table.
const unsigned counts[] = {0, 1, 7, 8, 12, 15, 16, 23, 100, 1103, 1104, 1105, 1200, 4294967295u};

TEST_F(ApproximateEvaluators, ReadOneTableAndIgnoreTheWidth)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> phase(-2.0f, 3.0f);
    for (const Member &m : members)
        for (unsigned n : counts)
            for (int i = 0; i < 200; ++i) {
                const float p = phase(rng);
                // For n = 12 this reads table 0, which holds harmonics 1 to 8; n = 16 is the first
                // count to reach table 1.
                const float read = ondavi_lookup4((*m.bank)[ondavi_floortable(n)], p);
                ASSERT_TRUE(same_bits(m.wave(n, p, 0.0f), m.sign * read)) << m.name << " N=" << n << " phase " << p;
                ASSERT_TRUE(same_bits(m.wave(n, p, 1.25f), m.wave(n, p, -7.0f)));
            }
}

TEST_F(ApproximateEvaluators, SawIsRsawNegatedToTheBit)
{
    for (unsigned n : counts)
        for (int i = -40; i < 2100; i += 3) {
            // The added 2^-14 is an eighth of the table step 2^-11, so every read falls between
            // points and interpolates.
            const float p = static_cast<float>(i) / 2048.0f + 0x1p-14f;
            ASSERT_TRUE(same_bits(ondavi_saw_aprox(n, p, 0.0f), -ondavi_rsaw_aprox(n, p, 0.0f)));
        }
}

TEST_F(ApproximateEvaluators, CallNoSineSource)
{
    // The recorder wraps the table sine; 12 is not a multiple of 8, so a directly added harmonic
    // would leave an argument behind.
    const RecordingSine recording{ondavi_sin_4point};
    for (const Member &m : members)
        m.wave(12, 0.3f, 0.5f);
    ondavi_pulse_aprox(12, 0.3f, 0.5f);
    EXPECT_TRUE(RecordingSine::arguments.empty());
}

// The harmonics of the table: N rounded down to a multiple of 8, at least 8,
// at most 1104.  N = 12 gives 8, where the exact evaluators give 12.
TEST_F(ApproximateEvaluators, HoldTheTablesHarmonics)
{
    struct Case {
        unsigned n, harmonics;
    };
    const Case cases[] = {{0, 8}, {7, 8}, {12, 8}, {15, 8}, {16, 16}, {100, 96}, {1103, 1096}, {1200, 1104}};
    for (const Member &m : members)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(m.name) + " N=" + std::to_string(c.n));
            // Largest errors against the table's own harmonics and against two more. The count is
            // even, so those two include an odd harmonic, which every series has.
            double at = 0, beyond = 0;
            for (float p : grid_phases()) {
                const float v = m.wave(c.n, p, 0.0f);
                at = std::max(at, std::fabs(v - slow_sum(m.series, c.harmonics, p)));
                beyond = std::max(beyond, std::fabs(v - slow_sum(m.series, c.harmonics + 2, p)));
            }
            EXPECT_LT(at, 4e-5);
            // The triangle's terms shrink as 1/k^2: harmonic 1097 is about 7e-7, far below the
            // tolerance, while the saw's is still about 5.8e-4.
            if (m.series != Triangle || c.harmonics < 80) {
                EXPECT_GT(beyond, 4e-5);
            }
        }
}

TEST_F(ApproximateEvaluators, PulseIsTwoReadsOfOneTablePlusTheOffset)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> phase(-1.0f, 2.0f), width(-2.0f, 3.0f);
    for (unsigned n : counts)
        for (int i = 0; i < 300; ++i) {
            const float p = phase(rng), w = width(rng);
            const float *table = ondavi_sawwave_table[ondavi_floortable(n)];
            const float d = ondavi_lookup4(table, p + w) - ondavi_lookup4(table, p);
            ASSERT_TRUE(same_bits(ondavi_pulse_aprox(n, p, w), d + (0.5f - w) * -2.0f));
        }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // At width 0 both reads share one phase and cancel, even for NaN, leaving (0.5 - 0) * -2 = -1
    // exactly.
    for (unsigned n : counts)
        for (float p : {0.0f, 0.3f, 1.0f, -0.7f, 1e30f, nan})
            EXPECT_TRUE(same_bits(ondavi_pulse_aprox(n, p, 0.0f), -1.0f));
    // Width 1.25: +1 over the first three quarters, +3 over the last.
    EXPECT_NEAR(ondavi_pulse_aprox(1104, 0.4f, 1.25f), 1.0, 2e-3);
    // The offset is (0.5 - 1.25) * -2 = 1.5; the reads at 2.125 and 0.875 are near 0.75 and -0.75,
    // adding another 1.5.
    EXPECT_NEAR(ondavi_pulse_aprox(1104, 0.875f, 1.25f), 3.0, 2e-3);
    EXPECT_NEAR(ondavi_pulse_aprox(1104, 0.5f, 1.0f), 1.0, 1e-5);
}

}  // namespace
