// Creation when the host runs out of memory.
//
// Every allocation the object makes happens in the table build of the first
// live instance: the sine table, the four bank arrays, 552 wavetables and the
// fast build's scratch, 558 in all.  Each of them is made to fail in turn,
// through the creation method as the host calls it, in two situations: the
// first creation after the object is loaded, and a creation after the last
// instance has been deleted and the tables torn down.  Each time the creation
// must report an error and return no instance, hold no byte, leave the count
// at 0, and the next creation with memory available must build the tables and
// sound to the bit like an instance made before any failure.
//
// (test_banks.cpp sweeps the same failures through the table build alone.)
#include "core_tables.h"
#include "object_support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using host::flt;
using host::sym;

// Two situations to fail in: the state right after loading (no tables ever
// built, no sine source yet) and the state after a teardown.
enum class Before { load, teardown };

// One instance of every waveform in both modes, with its first block: a
// frequency sweep from 20 Hz to 16 kHz, which walks through most tables of
// its bank, and a width sweep from -0.5 to 1.5.
struct Voice {
    const char *name;
    float approximate;
};
const Voice voices[] = {{"saw", 0}, {"rsaw", 0}, {"square", 0}, {"triangle", 0}, {"sawtriangle", 0}, {"pulse", 0},
                        {"saw", 1}, {"rsaw", 1}, {"square", 1}, {"triangle", 1}, {"sawtriangle", 1}, {"pulse", 1}};
constexpr int block_length = 256;

std::vector<t_sample> sweep(float from, float to)
{
    std::vector<t_sample> v(block_length);
    for (int i = 0; i < block_length; ++i)
        v[i] = from * std::pow(to / from, static_cast<float>(i) / (block_length - 1));
    return v;
}

std::vector<t_sample> widths()
{
    std::vector<t_sample> v(block_length);
    for (int i = 0; i < block_length; ++i)
        v[i] = -0.5f + 2.0f * static_cast<float>(i) / block_length;
    return v;
}

using Blocks = std::vector<std::vector<t_sample>>;

// Creates every voice (the first creation builds the tables), renders its
// first block and deletes them all again, which tears the tables down.
Blocks render_voices()
{
    std::vector<t_ondavi *> xs;
    for (const Voice &v : voices) {
        xs.push_back(static_cast<t_ondavi *>(
            host::create({sym(v.name), flt(0), flt(ONDAVI_MAXHARMONICS), flt(0), flt(v.approximate)})));
        EXPECT_NE(xs.back(), nullptr) << v.name;
        if (!xs.back())
            return {};
    }
    Blocks out;
    for (t_ondavi *x : xs)
        out.push_back(objtest::run_block(x, 44100, sweep(20, 16000), widths()));
    for (t_ondavi *x : xs)
        host::destroy(x);
    return out;
}

bool same_bits(const Blocks &a, const Blocks &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].size() != b[i].size() || std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(t_sample)) != 0)
            return false;
    return true;
}

class CreationOutOfMemory : public testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite()
    {
        objtest::register_class();
        ASSERT_EQ(ondavi_count, 0);
        reference_ = render_voices();
    }
    void SetUp() override
    {
        ASSERT_EQ(ondavi_count, 0);
        ASSERT_EQ(reference_.size(), std::size(voices));
        host::reset();
    }
    void TearDown() override { host::fail_allocation(0); }

    // Allocation k of the build fails.
    void fail_creation(size_t k, Before before)
    {
        SCOPED_TRACE(before == Before::load ? "first creation after loading" : "creation after a teardown");
        if (before == Before::load)
            ondavi_sin = nullptr;  // as the object is loaded
        host::reset();
        const size_t held_bytes = host::bytes_outstanding();
        const size_t held_blocks = host::blocks_outstanding();
        host::fail_allocation(k);
        void *x = host::create({sym(voices[k % std::size(voices)].name), flt(440)});
        host::fail_allocation(0);

        EXPECT_EQ(x, nullptr);
        EXPECT_EQ(ondavi_count, 0);
        EXPECT_EQ(host::objects(), 0u) << "no record may be made before the tables exist";
        EXPECT_EQ(host::bytes_outstanding(), held_bytes);
        EXPECT_EQ(host::blocks_outstanding(), held_blocks);
        EXPECT_EQ(host::bad_frees(), 0u);
        EXPECT_TRUE(ondavi_test::tables_absent());
        // The build's own message, then the error that explains the failure.
        const std::vector<host::Line> &lines = host::lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, "ondavi~: creating look up tables");
        EXPECT_EQ(lines[1].kind, host::Line::Error);
        EXPECT_EQ(lines[1].text.rfind("ondavi~: ", 0), 0u) << lines[1].text;
        if (x)
            host::destroy(x);
    }

    // The next creation with memory builds everything and sounds as before.
    void recover()
    {
        host::reset();
        const Blocks again = render_voices();
        EXPECT_EQ(host::allocations(), ondavi_test::build_allocations);
        EXPECT_TRUE(same_bits(again, reference_)) << "blocks differ from an instance made before any failure";
        // Deleting every voice tore the tables down again.
        EXPECT_EQ(ondavi_count, 0);
        EXPECT_TRUE(ondavi_test::tables_absent());
        EXPECT_EQ(host::bytes_outstanding(), 0u);
        EXPECT_EQ(host::bad_frees(), 0u);
    }

    static inline Blocks reference_;
};

// Failure points in chunks, each chunk its own test so that ctest runs them
// side by side: every failure costs a partial build and its recovery a full
// one, about a tenth of a second each.
constexpr size_t chunk = 16;

TEST_P(CreationOutOfMemory, FailsCleanlyAndTheNextCreationWorks)
{
    const size_t first = GetParam();
    const size_t last = std::min(first + chunk - 1, ondavi_test::build_allocations);
    for (size_t k = first; k <= last; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(ondavi_test::build_allocations) +
                     " fails");
        fail_creation(k, Before::load);
        recover();  // ends with a teardown
        fail_creation(k, Before::teardown);
        recover();
        if (HasFailure())
            return;
    }
    // For scripts/reliability-report.sh.
    std::printf("creation-out-of-memory: allocations %zu to %zu of %zu failed, each after loading and "
                "after a teardown, each followed by a working creation\n",
                first, last, ondavi_test::build_allocations);
}

#if ONDAVI_EMULATED
// Under an emulator (a cross build's tests under qemu) a table build costs
// tens of times more, and the sweep would be most of the run: there it takes
// its first chunk (the sine table, the bank arrays, the first wavetables)
// and its last (the last wavetables, the fast build's scratch), so that
// every kind of allocation still fails once.  Native runs sweep them all.
INSTANTIATE_TEST_SUITE_P(EveryAllocation, CreationOutOfMemory,
                         testing::Values(size_t{1}, 1 + (ondavi_test::build_allocations - 1) / chunk * chunk));
#else
INSTANTIATE_TEST_SUITE_P(EveryAllocation, CreationOutOfMemory,
                         testing::Range<size_t>(1, ondavi_test::build_allocations + 1, chunk));
#endif

}  // namespace
