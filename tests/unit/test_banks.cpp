// The wavetable banks: their contents, and their build and teardown through
// the host's allocator.
#include "core_tables.h"

#include "host_double.h"

#include <cstring>

namespace {

using ondavi_test::banks;
using ondavi_test::CoreTables;
using ondavi_test::same_bits;
using ondavi_test::SineSource;

using Banks = CoreTables;

const t_partialfunc bank_partials[] = {ondavi_sawwavepart, ondavi_trianglepart, ondavi_squarepart,
                                       ondavi_sawtrianglepart};

TEST_F(Banks, PhaseZeroIsZeroEverywhere)
{
    for (float **const *bank : banks)
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
            ASSERT_TRUE(same_bits((*bank)[g][1], 0.0f)) << "table " << g;
}

TEST_F(Banks, QuotedPoints)
{
    // Point 513 (phase 1/4) of table 0: the eight-harmonic sums.
    const double quarter[] = {0.4607915, 0.9495978, 0.9215829, 0.4888063};
    // Point 257 (phase 1/8) of table 137, built cumulatively: each a little
    // off the direct sum of 1104 harmonics (0.7493039, 0.5, 0.9991845,
    // -0.2493039).
    const double eighth[] = {0.7493037, 0.4999999, 0.9991844, -0.2493040};
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE(b);
        EXPECT_NEAR((*banks[b])[0][513], quarter[b], 6e-8);
        EXPECT_NEAR((*banks[b])[ONDAVI_NTABLES - 1][257], eighth[b], 6e-8);
    }
}

// Table g is table g - 1 plus the next eight harmonics, summed with the math
// library's sine, one single-precision addition per point; table 0 is the
// first eight harmonics alone.
TEST_F(Banks, BuiltCumulativelyInSinglePrecision)
{
    const SineSource real{ondavi_sin_real};
    for (int b = 0; b < 4; ++b) {
        float **bank = *banks[b];
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g) {
            // Every point of the first and last tables, a spread of the others.
            const unsigned stride = g < 2 || g == ONDAVI_NTABLES - 1 ? 1 : 29;
            for (unsigned j = g % stride; j < ONDAVI_TABPOINTS; j += stride) {
                const float phase = (static_cast<float>(j) - 1.0f) / 2048.0f;
                const float harmonics = bank_partials[b](8 * g + 1, 8 * g + 8, phase);
                const float want = g ? harmonics + bank[g - 1][j] : harmonics;
                ASSERT_TRUE(same_bits(bank[g][j], want)) << "bank " << b << " table " << g << " point " << j;
            }
        }
    }
}

// Starts every lifecycle test with the tables absent and the host's account
// clean, and leaves them absent.
class TableLifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ondavi_test::drop_tables();
        host::reset();
        held_bytes = host::bytes_outstanding();
        held_blocks = host::blocks_outstanding();
    }
    void TearDown() override
    {
        host::fail_allocation(0);
        ondavi_test::drop_tables();
    }
    void expect_nothing_held()
    {
        EXPECT_TRUE(ondavi_test::tables_absent());
        EXPECT_EQ(host::bytes_outstanding(), held_bytes);
        EXPECT_EQ(host::blocks_outstanding(), held_blocks);
        EXPECT_EQ(host::bad_frees(), 0u);
    }
    // Builds, checks the bits against an earlier build's, and tears down.
    void expect_build_gives(const std::vector<float> &earlier)
    {
        ASSERT_TRUE(ondavi_maketables());
        EXPECT_EQ(ondavi_sin, &ondavi_sin_4point);
        const std::vector<float> now = ondavi_test::snapshot_tables();
        ASSERT_EQ(now.size(), earlier.size());
        EXPECT_EQ(std::memcmp(now.data(), earlier.data(), now.size() * sizeof(float)), 0);
        ondavi_freetables();
        expect_nothing_held();
    }
    size_t held_bytes = 0, held_blocks = 0;
};

TEST_F(TableLifecycle, BuildCountDownTeardownRebuild)
{
    ASSERT_TRUE(ondavi_maketables());
    EXPECT_EQ(host::texts(), std::vector<std::string>{"ondavi~: creating look up tables"});
    EXPECT_EQ(host::allocations(), ondavi_test::build_allocations);
    EXPECT_EQ(host::bytes_outstanding() - held_bytes, ondavi_test::build_bytes);
    EXPECT_EQ(ondavi_sin, &ondavi_sin_4point);
    for (float **const *bank : banks)
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
            ASSERT_NE((*bank)[g], nullptr);
    const std::vector<float> first = ondavi_test::snapshot_tables();

    // Two instances; the creation method does the counting.
    ondavi_count = 2;
    host::clear_lines();
    ondavi_delete(nullptr);
    EXPECT_EQ(ondavi_count, 1);
    EXPECT_TRUE(host::texts().empty());
    EXPECT_FALSE(ondavi_test::tables_absent());

    ondavi_delete(nullptr);
    EXPECT_EQ(ondavi_count, 0);
    EXPECT_EQ(host::texts(), std::vector<std::string>{"ondavi~: deleting look up tables"});
    expect_nothing_held();
    EXPECT_EQ(ondavi_sin, &ondavi_sin_4point);  // left alone; the next build sets it

    host::clear_lines();
    expect_build_gives(first);
    EXPECT_EQ(host::texts(),
              (std::vector<std::string>{"ondavi~: creating look up tables", "ondavi~: deleting look up tables"}));
}

// The build reads the math library's sine, whatever source was current.
TEST_F(TableLifecycle, BuildSwitchesTheSineSource)
{
    ondavi_sin = nullptr;
    ASSERT_TRUE(ondavi_maketables());
    const std::vector<float> first = ondavi_test::snapshot_tables();
    ondavi_freetables();
    ondavi_sin = [](float) { return 0.5; };
    expect_build_gives(first);
}

// Every table is fixed to the math library's sines where it is glibc 2.36
// (with FMA on x86-64); everywhere else the project's own sines stand in.
// Where both can run, the two builds give the same tables, bit for bit.
TEST_F(TableLifecycle, OwnSinesBuildTheLibrarysTables)
{
    if (!ondavi_libm_is_reference())
        GTEST_SKIP() << "this math library is not the one the tables are fixed to";
    ondavi_test::Scoped<bool, &ondavi_sine_libm> library(true);
    ASSERT_TRUE(ondavi_maketables());
    const std::vector<float> first = ondavi_test::snapshot_tables();
    ondavi_freetables();
    ondavi_test::Scoped<bool, &ondavi_sine_libm> own(false);
    expect_build_gives(first);
}

// Makes allocation k of a build fail, for every k of one build in chunks
// (each chunk in its own test, so ctest runs them side by side).
class BuildFailure : public TableLifecycle, public ::testing::WithParamInterface<size_t> {};

constexpr size_t failure_chunk = 24;

TEST_P(BuildFailure, ReturnsEverythingAndReportsOnce)
{
    const size_t first = GetParam();
    const size_t last = std::min(first + failure_chunk - 1, ondavi_test::build_allocations);
    ASSERT_TRUE(ondavi_maketables());
    const std::vector<float> before = ondavi_test::snapshot_tables();
    ondavi_freetables();
    for (size_t k = first; k <= last; ++k) {
        SCOPED_TRACE(k);
        host::reset();
        host::fail_allocation(k);
        EXPECT_FALSE(ondavi_maketables());
        host::fail_allocation(0);
        EXPECT_EQ(host::allocations(), k);  // nothing more is asked for after the failure
        ASSERT_EQ(host::lines().size(), 2u);
        EXPECT_EQ(host::lines()[0].kind, host::Line::Post);
        EXPECT_EQ(host::lines()[0].text, "ondavi~: creating look up tables");
        EXPECT_EQ(host::lines()[1].kind, host::Line::Error);
        EXPECT_EQ(host::lines()[1].text.rfind("ondavi~: ", 0), 0u) << host::lines()[1].text;
        expect_nothing_held();
        // The math library's sine needs no table.
        EXPECT_EQ(ondavi_sin, &ondavi_sin_real);
        EXPECT_EQ(ondavi_count, 0);
        if (::testing::Test::HasFailure())
            return;
    }
    // A build after the failures gives the same bits as the one before them.
    host::reset();
    expect_build_gives(before);
}

INSTANTIATE_TEST_SUITE_P(EveryAllocation, BuildFailure,
                         ::testing::Range<size_t>(1, ondavi_test::build_allocations + 1, failure_chunk));

}  // namespace
