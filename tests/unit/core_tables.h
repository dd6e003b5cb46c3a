// Shared helpers of the DSP core's unit tests: the process-wide tables built
// once for the evaluator tests, bit comparisons, and a swappable sine source.
#pragma once

#include "ondavi.h"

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
                  static_cast<double>(actual), static_cast<uint64_t>(bits(actual)),
                  static_cast<double>(expected), static_cast<uint64_t>(bits(expected)));
    return ::testing::AssertionFailure() << text;
}

// Replaces ondavi_sin for the life of the object.
class SineSource {
public:
    explicit SineSource(t_sinfunc source) : saved_(ondavi_sin) { ondavi_sin = source; }
    ~SineSource() { ondavi_sin = saved_; }
    SineSource(const SineSource &) = delete;
    SineSource &operator=(const SineSource &) = delete;

private:
    t_sinfunc saved_;
};

// A sine source that records every argument and passes it on to `inner`.
struct RecordingSine {
    static inline std::vector<float> arguments;
    static inline t_sinfunc inner = ondavi_sin_real;
    static double source(float x)
    {
        arguments.push_back(x);
        return inner(x);
    }
};

// Fixture for every test that reads the tables.
class CoreTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensure_tables(); }
    void SetUp() override { ensure_tables(); }
};

}  // namespace ondavi_test

namespace ondavi_test {

// Every table bank in build order, for walking them in tests.
inline float **const *const banks[] = {&ondavi_sawwave_table, &ondavi_triangle_table,
                                       &ondavi_square_table, &ondavi_sawtriangle_table};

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

// What one build obtains: the sine table, four pointer arrays, 552 tables.
inline constexpr size_t build_allocations = 1 + 4 + 4 * ONDAVI_NTABLES;
inline constexpr size_t build_bytes =
    (1 + 4 * ONDAVI_NTABLES) * ONDAVI_TABPOINTS * sizeof(float) + 4 * ONDAVI_NTABLES * sizeof(float *);

}  // namespace ondavi_test
