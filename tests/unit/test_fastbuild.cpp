// The fast table build against the plain one, which stays the reference:
// every point of every table to the bit, with one to four threads, with and
// without AVX2, on memory that does not start out zeroed; and everything
// else a build shows the same: one post, the four-point sine source after it,
// every scratch byte returned; and a helper thread with no other processor
// to start on still runs.
#include "core_tables.h"

#include "host_double.h"
#include "numeric/processor.h"
#include "tables/fastbuild.h"

#include <cstring>
#include <string>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace {

// Sets the build mode for the life of the object.
using BuildMode = ondavi_test::Scoped<t_ondavi_buildmode, &ondavi_buildmode>;

// One build from absent tables, as it looked, and the teardown after it.
struct Build {
    std::vector<float> points;  // the sine table, then every table of every bank
    std::vector<std::string> texts;
    size_t allocations = 0, held = 0;  // obtained during the build, and still held after it
    t_sinfunc sine = nullptr;
};

// Blocks start out filled with this byte, so a point the build never writes
// cannot pass for the plain build's 0.
constexpr int poison = 0xa5;

Build build(t_ondavi_buildmode mode)
{
    const BuildMode set{mode};
    ondavi_test::drop_tables();
    host::reset();
    host::fill_allocations(poison);
    const size_t before = host::bytes_outstanding();
    Build b;
    EXPECT_TRUE(ondavi_maketables());
    b.texts = host::texts();
    b.allocations = host::allocations();
    b.held = host::bytes_outstanding() - before;
    b.sine = ondavi_sin;
    b.points = ondavi_test::snapshot_tables();
    ondavi_freetables();
    host::reset();
    EXPECT_TRUE(ondavi_test::tables_absent());
    EXPECT_EQ(host::bytes_outstanding(), before);
    EXPECT_EQ(host::bad_frees(), 0u);
    return b;
}

// Where two snapshots first differ, for the failure message.
std::string first_difference(const std::vector<float> &actual, const std::vector<float> &expected)
{
    for (size_t i = 0; i < actual.size(); ++i)
        if (ondavi_test::bits(actual[i]) != ondavi_test::bits(expected[i])) {
            if (i < ONDAVI_TABPOINTS)
                return "sine table point " + std::to_string(i);
            const size_t t = i / ONDAVI_TABPOINTS - 1;
            return "bank " + std::to_string(t / ONDAVI_NTABLES) + " table " + std::to_string(t % ONDAVI_NTABLES) +
                   " point " + std::to_string(i % ONDAVI_TABPOINTS) + ": " +
                   ondavi_test::same_bits(actual[i], expected[i]).message();
        }
    return "none";
}

// AVX2 as the build sees it: none where ONDAVI_X86 is 0.
bool cpu_has_avx2() { return ondavi_cpu_has_avx2(); }

class FastBuild : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plain = new Build(build({.fast = false})); }
    static void TearDownTestSuite()
    {
        delete plain;
        plain = nullptr;
    }
    static inline const Build *plain = nullptr;
};

TEST_F(FastBuild, TheReferenceIsThePlainBuild)
{
    EXPECT_EQ(plain->allocations, 1 + 4 + 4 * ONDAVI_NTABLES);
    EXPECT_EQ(plain->held, ondavi_test::build_bytes);
    EXPECT_EQ(plain->texts, std::vector<std::string>{"ondavi~: creating look up tables"});
    EXPECT_EQ(plain->sine, &ondavi_sin_4point);
}

struct Way {
    const char *name;
    unsigned threads;
    bool avx2;
    bool place = true;
};

class FastBuildWays : public FastBuild, public ::testing::WithParamInterface<Way> {};

TEST_P(FastBuildWays, GivesThePlainBuildsBitsAndNothingElseDiffers)
{
    if (!ondavi_fastbuild_exact)
        GTEST_SKIP() << "ONDAVI_MAXHARMONICS is too large for the fast build";
    const Way way = GetParam();
    const Build fast = build({.fast = true, .threads = way.threads, .avx2 = way.avx2, .place = way.place});

    ASSERT_EQ(fast.points.size(), plain->points.size());
    EXPECT_EQ(std::memcmp(fast.points.data(), plain->points.data(), fast.points.size() * sizeof(float)), 0)
        << "first difference: " << first_difference(fast.points, plain->points);

    // The threads and the instruction set asked for really ran.
    EXPECT_EQ(ondavi_buildreport.threads, way.threads);
    EXPECT_EQ(ondavi_buildreport.avx2, way.avx2 && cpu_has_avx2());

    EXPECT_EQ(fast.texts, plain->texts);
    EXPECT_EQ(fast.sine, &ondavi_sin_4point);
    // The scratch block is the one allocation more, and it is back before
    // the build returns.
    EXPECT_EQ(fast.allocations, plain->allocations + ONDAVI_FASTBUILD_SCRATCHBLOCKS);
    EXPECT_EQ(fast.allocations, ondavi_test::build_allocations);
    EXPECT_EQ(fast.held, plain->held);
}

INSTANTIATE_TEST_SUITE_P(Ways, FastBuildWays,
                         ::testing::Values(Way{"one_thread_baseline", 1, false}, Way{"one_thread_avx2", 1, true},
                                           Way{"two_threads_baseline", 2, false}, Way{"two_threads_avx2", 2, true},
                                           Way{"three_threads_avx2", 3, true}, Way{"four_threads_baseline", 4, false},
                                           Way{"four_threads_avx2", 4, true},
                                           Way{"two_threads_unplaced", 2, true, false}),
                         [](const ::testing::TestParamInfo<Way> &info) { return std::string(info.param.name); });

// The default (what the object runs) is the fast build, on as many threads as
// it takes on this processor; with a maximum too large for it, the plain one.
TEST_F(FastBuild, TheDefaultIsTheFastBuild)
{
    ondavi_buildreport = {};
    const Build fast = build({});
    EXPECT_EQ(std::memcmp(fast.points.data(), plain->points.data(), fast.points.size() * sizeof(float)), 0)
        << "first difference: " << first_difference(fast.points, plain->points);
    EXPECT_EQ(fast.allocations, ondavi_test::build_allocations);
    EXPECT_EQ(ondavi_buildreport.threads >= 1, ondavi_fastbuild_exact);
}

#ifdef __linux__
// A helper starts on a processor other than the calling thread's; with the
// caller's the only one allowed there is none, and the helper starts where
// the system puts it.  The build still runs on both threads and gives the
// same bits, and the calling thread's processors are as they were.
TEST_F(FastBuild, HelpersStartWhenNoOtherProcessorIsAllowed)
{
    if (!ondavi_fastbuild_exact)
        GTEST_SKIP() << "ONDAVI_MAXHARMONICS is too large for the fast build";
    cpu_set_t before, one, after;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    const Build fast = build({.fast = true, .threads = 2});
    EXPECT_EQ(pthread_getaffinity_np(pthread_self(), sizeof after, &after), 0);
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);

    EXPECT_TRUE(CPU_EQUAL(&after, &one));
    EXPECT_EQ(ondavi_buildreport.threads, 2u);
    EXPECT_EQ(std::memcmp(fast.points.data(), plain->points.data(), fast.points.size() * sizeof(float)), 0)
        << "first difference: " << first_difference(fast.points, plain->points);
}
#endif

// One thread computes each distinct argument k * (j - 1) of points 1 to 2050
// once, and the 1104 of point 0 (phase -1/2048) besides: the ring never drops
// a sine that a later band needs.
TEST_F(FastBuild, OneThreadComputesEachDistinctSineOnce)
{
    if (!ondavi_fastbuild_exact)
        GTEST_SKIP() << "ONDAVI_MAXHARMONICS is too large for the fast build";
    constexpr unsigned last_n = ONDAVI_TABSIZE + 1;
    std::vector<bool> needed(size_t{ONDAVI_MAXHARMONICS} * last_n + 1);
    for (unsigned k = 1; k <= ONDAVI_MAXHARMONICS; ++k)
        for (unsigned n = 0; n <= last_n; ++n)
            needed[size_t{k} * n] = true;
    size_t distinct = 0;
    for (bool b : needed)
        distinct += b;

    build({.fast = true, .threads = 1});
    EXPECT_EQ(ondavi_buildreport.sines, distinct + ONDAVI_MAXHARMONICS);
}

}  // namespace
