// The fine table set: its tables against their definition point by point,
// their recorded bits (the same on every platform, whatever the threads of
// the build), and the option's life through the object as the host drives
// it: first use, the last reader deleted while others play on the banks,
// "fine" switching between blocks, and the host running out of memory while
// the set is built.
#include "core_tables.h"
#include "digest.h"
#include "object_support.h"

#include "numeric/libsine.h"
#include "tables/fastbuild.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using host::flt;
using host::sym;
using objtest::run_block;
using ondavi_test::same_bits;

// ---------------------------------------------------------------- definition

// The grid of the longest fine tables.
constexpr unsigned grid = ONDAVI_FINE_MAXSIZE;

// Entry i of the fine set's sine table as fine.h defines it: the correctly
// rounded sine of i 2 pi / M on the first quarter cycle, the rest by the
// sine's symmetries.
double grid_sine(unsigned i)
{
    if (i > grid / 2)
        return -grid_sine(i - grid / 2);
    if (i > grid / 4)
        return grid_sine(grid / 2 - i);
    return ondavi_crsin(static_cast<double>(i) * (6.283185307179586 / grid));
}

// Point x (-1 .. size + 1) of fine table g of a series, summed directly:
// every harmonic from 1 in one double accumulator, rounded once.
float direct_point(t_ondavi_series series, unsigned g, long x)
{
    using namespace ondavi_terms;
    const long stride = grid / ondavi_finesize(series, g);
    double saw = 0, square = 0, triangle = 0;
    for (unsigned k = 1; k <= ONDAVI_HARMSTEP * (g + 1); ++k) {
        const long m = (static_cast<long>(k) * x * stride % grid + grid) % grid;
        const double sine = grid_sine(static_cast<unsigned>(m));
        saw += sawterm(reciprocal(k), sine);
        if (k % 2 == 1) {
            square += sawterm(reciprocal(k), sine);
            triangle += triangleterm(k % 4 == 3, squared(static_cast<float>(k)), sine);
        }
    }
    switch (series) {
    case t_ondavi_series::saw:
        return sawsum(saw);
    case t_ondavi_series::square:
        return squaresum(square);
    case t_ondavi_series::triangle:
        return trianglesum(triangle);
    case t_ondavi_series::sawtriangle:
        break;
    }
    return sawtrianglesum(triangle, saw);
}

// One reader of the fine set for the life of the object, on top of the banks.
struct FineHeld {
    FineHeld()
    {
        ondavi_test::ensure_tables();
        held = ondavi_fine_acquire();
    }
    ~FineHeld()
    {
        if (held)
            ondavi_fine_release();
    }
    bool held = false;
};

uint64_t fine_digest(const t_ondavi_bank &b)
{
    uint64_t h = ondavi_test_digest_start;
    for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
        if (ondavi_fineowned(b.series, g))
            h = ondavi_test_digest_more(h, (*b.fine)[g], ondavi_finepoints(b.series, g) * sizeof(float));
    return h;
}

// The banks built for the suite and dropped after it, so that later tests in
// the same process (a shard) start without them.
class FineTables : public ondavi_test::CoreTables {};

TEST_F(FineTables, EveryPointIsItsDirectSum)
{
    const FineHeld fine;
    ASSERT_TRUE(fine.held);
    for (const t_ondavi_bank &b : ondavi_banks) {
        // The first table of each size, and the last one.
        std::vector<unsigned> tables;
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
            if (ondavi_fineowned(b.series, g) &&
                (tables.empty() || ondavi_finesize(b.series, g) != ondavi_finesize(b.series, tables.back())))
                tables.push_back(g);
        tables.push_back(ONDAVI_NTABLES - 1);
        for (const unsigned g : tables) {
            const long size = ondavi_finesize(b.series, g);
            // The guard points and the middle, where the mirror images meet,
            // and points spread over the cycle.
            std::vector<long> points = {-1, 0, 1, 2, size / 2 - 1, size / 2, size / 2 + 1, size - 1, size, size + 1};
            for (long x = 3; x < size; x += 97)
                points.push_back(x);
            for (const long x : points)
                ASSERT_TRUE(same_bits((*b.fine)[g][x + 1], direct_point(b.series, g, x)))
                    << "series " << static_cast<unsigned>(b.series) << ", table " << g << ", point " << x + 1;
        }
        // The low counts read the banks' own tables.
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g) {
            if (!ondavi_fineowned(b.series, g)) {
                EXPECT_EQ((*b.fine)[g], (*b.bank)[g]) << "table " << g;
            }
        }
    }
}

TEST_F(FineTables, HaveTheRecordedBitsWhateverTheThreads)
{
    const uint64_t recorded[ONDAVI_NBANKS] = {0xd7dbe772e427f995u, 0x42a0ee583b6449d9u, 0xf2152f08380c9ee1u,
                                              0x2fe4aa9c4e65531du};
    for (const unsigned threads : {1u, 2u, 4u}) {
        const ondavi_test::Scoped<t_ondavi_buildmode, &ondavi_buildmode> mode({true, threads});
        const FineHeld fine;
        ASSERT_TRUE(fine.held);
        for (const t_ondavi_bank &b : ondavi_banks) {
            const auto s = static_cast<unsigned>(b.series);
            if (std::getenv("ONDAVI_GOLDEN_PRINT") && threads == 1)
                std::printf("fine bank %u: 0x%016llxu\n", s, static_cast<unsigned long long>(fine_digest(b)));
            EXPECT_EQ(fine_digest(b), recorded[s]) << "series " << s << ", " << threads << " threads";
        }
    }
}

// ---------------------------------------------------------------- the object

class FineObject : public objtest::TablesHeld {};

std::vector<t_sample> tone(float hz, int n = 64) { return std::vector<t_sample>(static_cast<size_t>(n), hz); }

bool same_samples(const std::vector<t_sample> &a, const std::vector<t_sample> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(t_sample)) == 0;
}

// Renders through the object on the fine set, each reduced to a digest of
// its samples and compared with the one recorded on x86-64 Linux: every
// waveform in both modes over a sweep from 20 Hz to 20 kHz (every count
// from 1102 down), and the pulse over widths from -0.5 to 1.5 at 48 kHz.
TEST_F(FineObject, RendersHaveTheRecordedBits)
{
    struct Render {
        const char *wave;
        float approximate;
        float rate;
        bool sweep;
        uint64_t digest;
    };
    const Render renders[] = {
        {"saw", 0, 44100, true, 0x8044cf2e010e050bu},         {"saw", 1, 44100, true, 0xee59fb9a2612ea06u},
        {"rsaw", 0, 44100, true, 0xa1b558fbf8dcb70bu},        {"rsaw", 1, 44100, true, 0x97e55671d3346506u},
        {"square", 0, 44100, true, 0x494207bd86fcdc06u},      {"square", 1, 44100, true, 0xa6ead794e24f60c0u},
        {"triangle", 0, 44100, true, 0x7b41b06c03822b0cu},    {"triangle", 1, 44100, true, 0x0584a64eff8900ceu},
        {"sawtriangle", 0, 44100, true, 0x733d185cfc32fb14u}, {"sawtriangle", 1, 44100, true, 0x2d2d83daec5f7177u},
        {"pulse", 0, 44100, true, 0x23258e2d00a093e4u},       {"pulse", 1, 44100, true, 0xea3345f89ed5795fu},
        {"pulse", 0, 48000, false, 0xccc37626348f8b40u},      {"pulse", 1, 48000, false, 0xf8968dfd5b8ba8f5u},
    };
    constexpr int length = 8192, block = 64;
    for (const Render &r : renders) {
        t_ondavi *x = make({sym("-fine"), sym(r.wave), flt(0), flt(1104), flt(0), flt(r.approximate)});
        uint64_t h = ondavi_test_digest_start;
        for (int start = 0; start < length; start += block) {
            std::vector<t_sample> frequency(block), width(block);
            for (int i = 0; i < block; ++i) {
                const int at = start + i;
                frequency[i] = r.sweep ? static_cast<float>(20.0 * std::pow(1000.0, at / double(length))) : 55.0f;
                width[i] = r.sweep ? 0.3f : -0.5f + 2.0f * static_cast<float>(at) / length;
            }
            const std::vector<t_sample> out = run_block(x, r.rate, frequency, width);
            std::vector<float> samples(out.begin(), out.end());
            h = ondavi_test_digest_more(h, samples.data(), samples.size() * sizeof(float));
        }
        host::destroy(x);
        if (std::getenv("ONDAVI_GOLDEN_PRINT"))
            std::printf("{\"%s\", %g, %g, %s, 0x%016llxu},\n", r.wave, static_cast<double>(r.approximate),
                        static_cast<double>(r.rate), r.sweep ? "true" : "false", static_cast<unsigned long long>(h));
        EXPECT_EQ(h, r.digest) << r.wave << (r.approximate != 0 ? " approximate" : "") << " at " << r.rate;
    }
}

// First use builds the set, later ones share it, and the last reader frees
// it while an instance on the banks plays on, untouched.
TEST_F(FineObject, TheSetLivesFromItsFirstReaderToItsLast)
{
    t_ondavi *plain = make({sym("saw"), flt(55)});
    t_ondavi *twin = make({sym("saw"), flt(55)});
    host::reset();
    t_ondavi *a = make({sym("-fine"), sym("saw"), flt(55)});
    EXPECT_EQ(host::texts(), std::vector<std::string>{"ondavi~: creating fine look up tables"});
    EXPECT_TRUE(a->x_flags.fine);
    EXPECT_EQ(a->x_type, gensym("saw"));
    EXPECT_EQ(a->x_wave, ondavi_saw) << "the record's evaluator stays the banks' one";
    host::reset();
    t_ondavi *b = make({sym("-fine"), sym("square"), flt(41), flt(1104), flt(0), flt(1)});
    EXPECT_TRUE(host::texts().empty());
    EXPECT_EQ(ondavi_fine_count, 2);
    EXPECT_EQ(b->x_wave, ondavi_square_aprox);

    const std::vector<t_sample> before = run_block(plain, 44100, tone(55));
    EXPECT_TRUE(same_samples(before, run_block(twin, 44100, tone(55))));
    EXPECT_FALSE(same_samples(before, run_block(a, 44100, tone(55)))) << "the fine set sounds otherwise";

    host::destroy(a);
    EXPECT_TRUE(host::texts().empty());
    host::destroy(b);
    EXPECT_EQ(host::texts(), std::vector<std::string>{"ondavi~: deleting fine look up tables"});
    EXPECT_EQ(ondavi_fine_count, 0);
    for (const t_ondavi_bank &bank : ondavi_banks) {
        EXPECT_EQ(*bank.fine, nullptr);
        EXPECT_NE(*bank.bank, nullptr) << "the banks stay for the instances on them";
    }
    EXPECT_TRUE(same_samples(run_block(plain, 44100, tone(55)), run_block(twin, 44100, tone(55))));
    host::destroy(plain);
    host::destroy(twin);
}

// "fine" between blocks: the next block reads the other tables, from the
// same phase.  x switches; y plays fine and z on the banks all along.
TEST_F(FineObject, TheMessageSwitchesFromTheNextBlockOn)
{
    for (const char *wave : {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"})
        for (const float approximate : {0.0f, 1.0f}) {
            SCOPED_TRACE(std::string(wave) + (approximate != 0 ? " approximate" : ""));
            t_ondavi *x = make({sym(wave), flt(0), flt(1104), flt(0), flt(approximate)});
            t_ondavi *y = make({sym("-fine"), sym(wave), flt(0), flt(1104), flt(0), flt(approximate)});
            t_ondavi *z = make({sym(wave), flt(0), flt(1104), flt(0), flt(approximate)});
            const std::vector<t_sample> width = tone(0.3f);
            for (t_ondavi *o : {x, y, z})
                run_block(o, 44100, tone(31), width);
            host::reset();
            ondavi_fine(x, 1);
            ondavi_fine(x, 0.5f);  // already on: nothing happens
            EXPECT_TRUE(host::texts().empty()) << "y holds the set already";
            EXPECT_EQ(ondavi_fine_count, 2);
            const std::vector<t_sample> fine = run_block(x, 44100, tone(31), width);
            EXPECT_TRUE(same_samples(fine, run_block(y, 44100, tone(31), width)));
            EXPECT_FALSE(same_samples(fine, run_block(z, 44100, tone(31), width)));
            ondavi_fine(x, 0);
            EXPECT_EQ(ondavi_fine_count, 1);
            EXPECT_TRUE(same_samples(run_block(x, 44100, tone(31), width), run_block(z, 44100, tone(31), width)));
            host::destroy(y);
            EXPECT_EQ(host::texts(), std::vector<std::string>{"ondavi~: deleting fine look up tables"});
            host::reset();
            ondavi_fine(x, 1);
            EXPECT_EQ(host::texts(), std::vector<std::string>{"ondavi~: creating fine look up tables"});
            host::destroy(x);
            host::destroy(z);
            EXPECT_EQ(ondavi_fine_count, 0);
        }
}

// "print" reports the nearest table of the banks' evaluators, which the
// fine set shares: the same lines with the option as without it.
TEST_F(FineObject, PrintReportsAsWithoutTheOption)
{
    t_ondavi *plain = make({sym("square"), flt(0), flt(1104), flt(8000)});
    t_ondavi *fine = make({sym("-fine"), sym("square"), flt(0), flt(1104), flt(8000)});
    host::reset();
    ondavi_print(plain, 440);
    const std::vector<std::string> expected = host::texts();
    host::reset();
    ondavi_print(fine, 440);
    EXPECT_EQ(host::texts(), expected);
    host::destroy(plain);
    host::destroy(fine);
}

// Every allocation of the set's build failing in turn: the creation and the
// message each go on with the banks, after one error line, holding nothing
// of the set, and the instance sounds as one without the option.
TEST_F(FineObject, OutOfMemoryLeavesTheInstanceOnTheBanks)
{
    host::reset();
    const size_t before = host::bytes_outstanding();
    ASSERT_TRUE(ondavi_fine_acquire());
    const size_t allocations = host::allocations();
    EXPECT_EQ(host::bytes_outstanding() - before, ondavi_finebytes()) << "the memory the documents give";
    ondavi_fine_release();
    t_ondavi *plain = make({sym("pulse"), flt(31)});
    const std::vector<t_sample> expected = run_block(plain, 44100, tone(31), tone(0.3f));
    for (size_t k = 1; k <= allocations; ++k) {
        for (const bool message : {false, true}) {
            SCOPED_TRACE("allocation " + std::to_string(k) + (message ? ", by the message" : ", by creation"));
            host::reset();
            const size_t held = host::bytes_outstanding();
            t_ondavi *x = nullptr;
            if (message) {
                x = make({sym("pulse"), flt(31)});
                host::reset();
                host::fail_allocation(k);
                ondavi_fine(x, 1);
            } else {
                host::fail_allocation(k);
                x = make({sym("-fine"), sym("pulse"), flt(31)});
            }
            host::fail_allocation(0);
            ASSERT_NE(x, nullptr);
            EXPECT_FALSE(x->x_flags.fine);
            EXPECT_EQ(ondavi_fine_count, 0);
            const std::vector<host::Line> &lines = host::lines();
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0].text, "ondavi~: creating fine look up tables");
            EXPECT_EQ(lines[1].kind, host::Line::Error);
            EXPECT_EQ(lines[1].text,
                      "ondavi~: out of memory, could not create the fine look up tables, using the default ones");
            EXPECT_TRUE(same_samples(run_block(x, 44100, tone(31), tone(0.3f)), expected));
            host::destroy(x);
            EXPECT_EQ(host::bytes_outstanding(), held);
            EXPECT_EQ(host::bad_frees(), 0u);
            for (const t_ondavi_bank &bank : ondavi_banks)
                EXPECT_EQ(*bank.fine, nullptr);
        }
    }
    host::destroy(plain);
}

}  // namespace
