// "print" and "testsine": console text only, read from a live instance and
// the shared tables.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "object_support.h"

namespace {

using host::sym;
using objtest::TablesHeld;

// Output past 255 characters would be cut, still terminated, so expected lines must stay shorter
// than that. The arguments are variadic, so each must match its specifier: float values are
// widened to double for %f and counts go in as unsigned for %u.
std::string format(const char *fmt, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// A single scaled term at a quarter cycle, where the four-point sine of
// every odd harmonic is exactly +1 or -1: k = 1 gives +1.
std::string first_term(double scaled)
{
    // The value passes through float before it is widened again, so the expected digits carry
    // single-precision rounding rather than that of the double constant.
    return format("ondavi~: 1\t%f", static_cast<double>(static_cast<float>(scaled)));
}

// Holds one live saw instance whose fields the tests overwrite directly, bypassing the control
// messages and their range checks. The base set-up runs first, and the reset after creation drops
// whatever creation posted.
class Print : public TablesHeld {
protected:
    void SetUp() override
    {
        TablesHeld::SetUp();
        x = make({sym("saw")});
        ASSERT_NE(x, nullptr);
        host::reset();
    }
    void TearDown() override { host::destroy(x); }
    std::vector<std::string> print(float frequency)
    {
        // Clearing the console here means the returned lines belong to this call alone, so a test
        // can print repeatedly and compare whole vectors.
        host::reset();
        ondavi_print(x, frequency);
        return host::texts();
    }
    t_ondavi *x = nullptr;
};

// The count is cutoff over frequency. With the cutoff at 0 it is 0 even for 0 / 0, which is NaN,
// yet the table named is still the smallest, 8.
TEST_F(Print, DefaultCutoffReportsNoHarmonics)
{
    for (t_wavefunc wave : {ondavi_saw, ondavi_square_aprox, ondavi_pulse})
        for (float f : {100.0f, 0.0f, -5.0f, 1e-6f}) {
            x->x_wave = wave;
            EXPECT_EQ(print(f), std::vector<std::string>{"ondavi~: nearest harmonics is 8 of 0"}) << f;
        }
}

TEST_F(Print, ListsEveryTermOfAnExactEvaluatorsSeries)
{
    x->x_cutoff = 10000;
    const std::vector<std::string> lines = print(100);
    // 10000 / 100 gives 100 terms plus the header line. The assertion stops the test before a
    // short vector is indexed below.
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[0], "ondavi~: nearest harmonics is 96 of 100");  // 12.5 rounds to 12
    // The header sits at index 0, so k is both the harmonic and its index. Searching backwards
    // from position 0 can match only at the start, which makes this a prefix test.
    for (int k = 1; k <= 100; ++k)
        EXPECT_EQ(lines[k].rfind(format("ondavi~: %d\t", k), 0), 0u) << lines[k];
    // At a quarter cycle term 1 is 2/pi = 0.636620, and term 3 is 2/(3 pi) with the sine at -1,
    // hence -0.212207.
    EXPECT_EQ(lines[1], "ondavi~: 1\t0.636620");
    EXPECT_EQ(lines[3], "ondavi~: 3\t-0.212207");

    // The sawtooth family shares one series, with its own sign.
    for (t_wavefunc wave : {ondavi_rsaw, ondavi_pulse}) {
        x->x_wave = wave;
        EXPECT_EQ(print(100), lines);
    }
}

TEST_F(Print, EachExactEvaluatorListsItsOwnSeries)
{
    const double two_over_pi = 0.6366197723675814, four_over_pi = 1.2732395447351628;
    struct Case {
        t_wavefunc wave;
        std::string first;
    };
    const Case cases[] = {
        {ondavi_saw, first_term(two_over_pi)},
        {ondavi_square, first_term(four_over_pi)},
        {ondavi_triangle, first_term(0.8105694691387022)},
        {ondavi_sawtriangle, first_term((four_over_pi - 1.0) * two_over_pi)},
    };
    // 300 / 100 leaves three terms. 3 / 8 rounds to 0, which is raised to the smallest table, 8,
    // so the table can exceed the count.
    x->x_cutoff = 300;
    for (const Case &c : cases) {
        x->x_wave = c.wave;
        const std::vector<std::string> lines = print(100);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "ondavi~: nearest harmonics is 8 of 3");
        EXPECT_EQ(lines[1], c.first);
    }
}

TEST_F(Print, ApproximateEvaluatorsListNothing)
{
    x->x_cutoff = 10000;
    for (t_wavefunc wave : {ondavi_saw_aprox, ondavi_rsaw_aprox, ondavi_square_aprox, ondavi_triangle_aprox,
                            ondavi_sawtriangle_aprox, ondavi_pulse_aprox}) {
        x->x_wave = wave;
        EXPECT_EQ(print(100), std::vector<std::string>{"ondavi~: nearest harmonics is 96 of 100"});
    }
}

// The table is the count over 8, rounded with ties to even, times 8, then held within 8 and 1104.
// For example 12 / 8 = 1.5 goes up to 2 and gives 16, while 20 / 8 = 2.5 goes down to 2 and also
// gives 16; 1116 / 8 = 139.5 would give 1120 and is held at 1104.
TEST_F(Print, ReportsTheTableTheExactEvaluatorsWouldRead)
{
    struct Case {
        unsigned int n, top;
    };
    // N is the cutoff itself at 1 Hz.
    const Case cases[] = {{4, 8},       {11, 8},      {12, 16},     {20, 16},     {21, 24},    {28, 32},
                          {1099, 1096}, {1100, 1104}, {1108, 1104}, {1116, 1104}, {5000, 1104}};
    x->x_wave = ondavi_saw_aprox;  // the same report, without the listing
    // Lifts the maximum out of the way: the default of 1104 would cap the counts 1108, 1116 and
    // 5000 shown in the line.
    x->x_maxharmonics = 100000;
    for (const Case &c : cases) {
        x->x_cutoff = static_cast<float>(c.n);
        EXPECT_EQ(print(1), std::vector<std::string>{format("ondavi~: nearest harmonics is %u of %u", c.top, c.n)});
    }
}

TEST_F(Print, CountSaturatesAndIsCappedByTheMaximum)
{
    x->x_cutoff = 10000;
    x->x_wave = ondavi_saw_aprox;
    struct Case {
        float f;
        unsigned int maximum;
        std::string line;
    };
    const Case cases[] = {
        {0, 1104, "ondavi~: nearest harmonics is 1104 of 1104"},  // +inf saturates
        {0, 4294967295u, "ondavi~: nearest harmonics is 1104 of 4294967295"},
        {1e-35f, 4294967295u, "ondavi~: nearest harmonics is 1104 of 4294967295"},
        {-100, 1104, "ondavi~: nearest harmonics is 8 of 0"},
        {objtest::nan_f, 1104, "ondavi~: nearest harmonics is 8 of 0"},
        {objtest::inf_f, 1104, "ondavi~: nearest harmonics is 8 of 0"},
    };
    for (const Case &c : cases) {
        x->x_maxharmonics = c.maximum;
        EXPECT_EQ(print(c.f), std::vector<std::string>{c.line}) << c.f;
    }
    // The cutoff alone counts: no fallback to the Nyquist limit.
    x->x_cutoff = 0;
    // If the Nyquist limit were used in place of the zero cutoff, the count at 100 Hz would be
    // 220, not 0.
    x->x_nyquist = 22049;
    EXPECT_EQ(print(100), std::vector<std::string>{"ondavi~: nearest harmonics is 8 of 0"});
}

// The listing follows the count, not the table: ten terms are posted although the nearest table
// has 8. The small maximum also bounds the listing, since 10000 / 0 is infinite.
TEST_F(Print, FrequencyZeroListsUpToTheMaximum)
{
    x->x_cutoff = 10000;
    x->x_maxharmonics = 10;
    const std::vector<std::string> lines = print(0);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "ondavi~: nearest harmonics is 8 of 10");
    EXPECT_EQ(lines[10].rfind("ondavi~: 10\t", 0), 0u);
}

// ------------------------------------------------------------ testsine

class TestSine : public Print {
protected:
    std::vector<std::string> testsine(float p)
    {
        host::reset();
        ondavi_testsine(x, p);
        return host::texts();
    }
};

// The three lines for phase p, the linear one between table points i + 1 and
// i + 2 with the fraction u, worked out here with floor.
std::vector<std::string> expected_lines(float p)
{
    const float s = p * 2048.0f;
    // Flooring, unlike truncation, keeps the fraction in 0 to 1 for negative phases: -0.37 scales
    // to -757.76, giving whole -758 and fraction 0.24.
    const float whole = std::floor(s);
    const float u = s - whole;
    // The mask wraps any whole cycle count, negative ones included: -758 becomes 1290 and -1
    // becomes 2047. Reads then reach at most point 2049, so the table must extend that far.
    const long i = static_cast<long>(whole) & 2047;
    const float *t = ondavi_sin_table;
    const float linear = t[i + 1] + u * (t[i + 2] - t[i + 1]);
    const double dp = p;
    return {format("ondavi~: linear sin(2pi %f) = %f", dp, static_cast<double>(linear)),
            format("ondavi~: 4point sin(2pi %f) = %f", dp, ondavi_sin_4point(p)),
            format("ondavi~:   real sin(2pi %f) = %f", dp, std::sin(dp * 6.283185307179586))};
}

TEST_F(TestSine, PostsTheThreeSinesOfAPhase)
{
    EXPECT_EQ(testsine(0.25f), (std::vector<std::string>{"ondavi~: linear sin(2pi 0.250000) = 1.000000",
                                                         "ondavi~: 4point sin(2pi 0.250000) = 1.000000",
                                                         "ondavi~:   real sin(2pi 0.250000) = 1.000000"}));
    // Outside one cycle the phase is posted as given; the table lines read at
    // the wrapped phase, the real line takes the sine of the phase itself.
    EXPECT_EQ(testsine(300.25f), (std::vector<std::string>{"ondavi~: linear sin(2pi 300.250000) = 1.000000",
                                                           "ondavi~: 4point sin(2pi 300.250000) = 1.000000",
                                                           "ondavi~:   real sin(2pi 300.250000) = 1.000000"}));
    // One point before 0 reads point 2048, not the guard point 0.
    EXPECT_EQ(testsine(-1.0f / 2048), (std::vector<std::string>{"ondavi~: linear sin(2pi -0.000488) = -0.003051",
                                                                "ondavi~: 4point sin(2pi -0.000488) = -0.003051",
                                                                "ondavi~:   real sin(2pi -0.000488) = -0.003068"}));
}

TEST_F(TestSine, InterpolatesLinearlyBetweenTheNeighbouringPoints)
{
    for (float p : {0.1f, 0.3333f, 0.99f, -0.37f, 17.123f})
        EXPECT_EQ(testsine(p), expected_lines(p)) << p;
    EXPECT_EQ(testsine(0.1f)[2], "ondavi~:   real sin(2pi 0.100000) = 0.587785");
    // The four-point result differs from the real sine in the last printed digit, so these two
    // lines cannot share one expected value.
    EXPECT_EQ(testsine(0.1f)[1], "ondavi~: 4point sin(2pi 0.100000) = 0.587786");
}

}  // namespace
