// The project's own sine against glibc's, bit for bit, on every argument of
// the table build: directly where glibc 2.36 is the math library, and
// against the digests recorded from it everywhere else.
#include "numeric/libsine.h"
#include "tables/sine.h"

#include "libsine_buildargs.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

namespace {
#include "numeric/libsine_table.inc"

const std::vector<double> &sin_args()
{
    static const std::vector<double> args = ondavi_buildargs_sin();
    return args;
}

bool glibc_236()
{
#if defined(__GLIBC__)
    return std::string(gnu_get_libc_version()) == "2.36";
#else
    return false;
#endif
}

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

TEST(LibSine, BuildArgumentsAreThoseRecorded)
{
    const std::vector<double> &args = sin_args();
    EXPECT_EQ(args.size(), 682373u);
    EXPECT_LT(std::fabs(args.front()), ONDAVI_LIBSINE_LIMIT);
    EXPECT_LT(std::fabs(args.back()), ONDAVI_LIBSINE_LIMIT);
    EXPECT_EQ(ondavi_buildargs_sinf().size(), 2051u);
}

TEST(LibSine, GivesTheRecordedGlibcBitsOnEveryBuildArgument)
{
    const std::vector<double> &args = sin_args();
    std::vector<double> ours(args.size());
    for (size_t i = 0; i < args.size(); ++i)
        ours[i] = ondavi_libsin(args[i]);
    EXPECT_EQ(ondavi_buildargs_digest(ours.data(), ours.size() * sizeof(double)), ondavi_sin_glibc_digest);

    const std::vector<float> angles = ondavi_buildargs_sinf();
    std::vector<float> oursf(angles.size());
    for (size_t i = 0; i < angles.size(); ++i)
        oursf[i] = ondavi_libsinf(angles[i]);
    EXPECT_EQ(ondavi_buildargs_digest(oursf.data(), oursf.size() * sizeof(float)), ondavi_sinf_glibc_digest);
}

TEST(LibSine, GivesThisGlibcsBitsOnEveryBuildArgument)
{
    const std::vector<double> &args = sin_args();
    const std::vector<float> angles = ondavi_buildargs_sinf();
    size_t differ = 0, differf = 0;
    // glibc 2.36 where the table build takes it as it is (x86-64 with FMA,
    // arm64); elsewhere (armhf, an x86-64 without FMA) it picks other sines.
    const bool glibc = ondavi_libm_is_reference();
    for (double x : args) {
        const double theirs = std::sin(x), ours = ondavi_libsin(x);
        if (std::memcmp(&theirs, &ours, sizeof theirs) != 0 && ++differ <= 5 && glibc)
            ADD_FAILURE() << "sin(" << std::hexfloat << x << "): glibc " << theirs << ", ours " << ours;
    }
    for (float x : angles) {
        const float theirs = std::sin(x), ours = ondavi_libsinf(x);  // the float overload: sinf
        if (std::memcmp(&theirs, &ours, sizeof theirs) != 0 && ++differf <= 5 && glibc)
            ADD_FAILURE() << "sinf(" << std::hexfloat << x << "): glibc " << theirs << ", ours " << ours;
    }
    if (!glibc)
        GTEST_SKIP() << "not the table build's math library: this one's sin differs on " << differ << " of "
                     << args.size() << " arguments, its sinf on " << differf << " of " << angles.size();
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(differf, 0u);
}

// Each recorded result is glibc rounding the other way: one unit in the last
// place from the correctly rounded sine, on an argument of the build.
TEST(LibSine, RecordedResultsAreOneUnitFromTheCorrectRounding)
{
    const std::vector<double> &args = sin_args();
    EXPECT_EQ(ondavi_sin_exceptions.size(), 909u);
    for (const t_ondavi_sinexception &e : ondavi_sin_exceptions) {
        const double x = std::bit_cast<double>(e.argument);
        EXPECT_TRUE(std::binary_search(args.begin(), args.end(), x)) << std::hexfloat << x;
        const int64_t apart = static_cast<int64_t>(bits(ondavi_crsin(x)) - e.result);
        EXPECT_TRUE(apart == 1 || apart == -1) << std::hexfloat << x;
    }
    const std::vector<float> angles = ondavi_buildargs_sinf();
    EXPECT_EQ(ondavi_sinf_exceptions.size(), 17u);
    for (const t_ondavi_sinexception &e : ondavi_sinf_exceptions) {
        const float x = std::bit_cast<float>(static_cast<uint32_t>(e.argument));
        EXPECT_NE(std::find(angles.begin(), angles.end(), x), angles.end()) << std::hexfloat << x;
        const int64_t apart = int64_t{std::bit_cast<uint32_t>(ondavi_crsinf(x))} - int64_t(e.result);
        EXPECT_TRUE(apart == 1 || apart == -1) << std::hexfloat << x;
    }
}

// Away from the build's arguments: the sine is odd, exact where it must be,
// and (where glibc is at hand) within one unit of glibc's, equal almost
// everywhere; glibc errs by less than a unit, so a wrong reduction or
// series would show as larger or frequent differences.
TEST(LibSine, OtherArgumentsInTheRange)
{
    EXPECT_EQ(bits(ondavi_libsin(0.0)), bits(0.0));
    EXPECT_EQ(bits(ondavi_libsin(-0.0)), bits(-0.0));
    EXPECT_EQ(bits(ondavi_libsin(0x1p-30)), bits(0x1p-30));
    EXPECT_EQ(ondavi_libsin(6.283185307179586 * 0.25), 1.0);
    EXPECT_EQ(std::bit_cast<uint32_t>(ondavi_libsinf(0x1p-13f)), std::bit_cast<uint32_t>(0x1p-13f));

    uint64_t state = 0x853c49e6748fea9bu;
    size_t differ = 0, checked = 0;
    const bool glibc = glibc_236();
    for (int i = 0; i < 200000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // Spread over the magnitudes: a random exponent from 2^-30 to 2^16.
        const int exponent = static_cast<int>((state >> 58) % 47) - 30;
        const double x = std::ldexp(static_cast<double>(state >> 11) * 0x1p-53, exponent) * ((state & 1) ? -1 : 1);
        if (std::fabs(x) > ONDAVI_LIBSINE_LIMIT)
            continue;
        const double ours = ondavi_crsin(x);
        ASSERT_EQ(bits(ondavi_crsin(-x)), bits(-ours)) << std::hexfloat << x;
        if (!glibc)
            continue;
        ++checked;
        const int64_t apart = static_cast<int64_t>(bits(ours) - bits(std::sin(x)));
        ASSERT_LE(std::abs(apart), 1) << std::hexfloat << x;
        differ += apart != 0;
    }
    if (glibc) {
        EXPECT_GT(checked, 150000u);
        EXPECT_LT(differ, checked / 200);
    }
}

TEST(LibSine, OutsideTheRangeIsANaN)
{
    const double outside[] = {ONDAVI_LIBSINE_LIMIT * (1 + 0x1p-52), -70000.0, 1e300,
                              std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double x : outside) {
        EXPECT_TRUE(std::isnan(ondavi_libsin(x))) << x;
        const float xf = static_cast<float>(x);
        if (!(std::fabs(xf) <= ONDAVI_LIBSINE_LIMIT)) {
            EXPECT_TRUE(std::isnan(ondavi_libsinf(xf))) << x;
        }
    }
    EXPECT_TRUE(std::isnan(ondavi_libsinf(65600.0f)));
    EXPECT_FALSE(std::isnan(ondavi_libsin(ONDAVI_LIBSINE_LIMIT)));
    EXPECT_FALSE(std::isnan(ondavi_libsin(-ONDAVI_LIBSINE_LIMIT)));
}

}  // namespace
