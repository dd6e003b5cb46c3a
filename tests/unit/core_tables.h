// Shared helpers of the DSP core's unit tests: the process-wide tables built
// once for the evaluator tests, bit comparisons, and a swappable sine source.
#pragma once

#include "object/ondavi.h"
#include "tables/fastbuild.h"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace ondavi_test {

// Builds the tables unless they exist (the build takes a fraction of a
// second), and counts one instance for them as the creation method would.
inline void ensure_tables()
{
    if (ondavi_count == 0) {
        ASSERT_TRUE(ondavi_maketables());
        ondavi_count = 1;
    }
}

// Tears the tables down whatever the count, as the last deletion would.
inline void drop_tables()
{
    if (ondavi_count > 0) {
        ondavi_count = 1;
        ondavi_delete(nullptr);
    }
}

inline uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
inline uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

// Equal to the bit (so +0 differs from -0, and a NaN equals the same NaN).
template <typename Real>
::testing::AssertionResult same_bits(Real actual, Real expected)
{
    if (bits(actual) == bits(expected))
        return ::testing::AssertionSuccess();
    char text[160];
    std::snprintf(text, sizeof text, "%.17g (0x%" PRIx64 ") differs from %.17g (0x%" PRIx64 ")",
                  static_cast<double>(actual), static_cast<uint64_t>(bits(actual)), static_cast<double>(expected),
                  static_cast<uint64_t>(bits(expected)));
    return ::testing::AssertionFailure() << text;
}

// Sets a process global for the life of the object and restores it after.
template <typename T, T *Global>
class Scoped {
public:
    explicit Scoped(T value) : saved_(*Global) { *Global = value; }
    ~Scoped() { *Global = saved_; }
    Scoped(const Scoped &) = delete;
    Scoped &operator=(const Scoped &) = delete;

private:
    T saved_;
};

// Replaces ondavi_sin for the life of the object.
using SineSource = Scoped<t_sinfunc, &ondavi_sin>;

// While it lives, ondavi_sin records every argument in `arguments` and
// passes it on to `inner`.
class RecordingSine {
public:
    explicit RecordingSine(t_sinfunc inner) : swap_(record)
    {
        inner_ = inner;
        arguments.clear();
    }
    static inline std::vector<float> arguments;

private:
    static double record(float x)
    {
        arguments.push_back(x);
        return inner_(x);
    }
    static inline t_sinfunc inner_ = nullptr;
    SineSource swap_;
};

// Fixture for every test that reads the tables: builds them for the suite
// unless they exist, and leaves the process as it found it, so that tests
// which expect no live instance may follow in the same run.
class CoreTables : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        built_here = ondavi_count == 0;
        ensure_tables();
    }
    static void TearDownTestSuite()
    {
        if (built_here)
            drop_tables();
        built_here = false;
    }

private:
    static inline bool built_here = false;
};

}  // namespace ondavi_test

namespace ondavi_test {

// Every table bank in build order, for walking them in tests.
inline float **const *const banks[] = {&ondavi_sawwave_table, &ondavi_triangle_table, &ondavi_square_table,
                                       &ondavi_sawtriangle_table};

// A copy of every point of the sine table and the four banks.
inline std::vector<float> snapshot_tables()
{
    std::vector<float> all(ondavi_sin_table, ondavi_sin_table + ONDAVI_TABPOINTS);
    for (float **const *bank : banks)
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
            all.insert(all.end(), (*bank)[g], (*bank)[g] + ONDAVI_TABPOINTS);
    return all;
}

inline bool tables_absent()
{
    return !ondavi_sin_table && !ondavi_sawwave_table && !ondavi_triangle_table && !ondavi_square_table &&
           !ondavi_sawtriangle_table;
}

// What one build obtains: the sine table, four pointer arrays, 552 tables,
// and the fast build's scratch, which it returns before the build ends.
inline constexpr size_t build_allocations =
    1 + 4 + 4 * ONDAVI_NTABLES + (ondavi_fastbuild_exact ? ONDAVI_FASTBUILD_SCRATCHBLOCKS : 0);
inline constexpr size_t build_bytes =
    (1 + 4 * ONDAVI_NTABLES) * ONDAVI_TABPOINTS * sizeof(float) + 4 * ONDAVI_NTABLES * sizeof(float *);

}  // namespace ondavi_test
