// Control messages, on a bare record: they change fields, never the tables.
#include <climits>
#include <limits>

#include "object_support.h"

namespace {

using objtest::inf_f;
using objtest::nan_f;

class Messages : public testing::Test {
protected:
    void SetUp() override
    {
        x = objtest::bare_record();
        host::reset();
    }
    t_ondavi x;
};

// A stand-in evaluator that no catalogue entry lists, to see whether a
// message replaced x_wave at all.
float untouched(unsigned int, float, float) { return 0; }

TEST_F(Messages, TypeSelectsByTheCurrentFlag)
{
    struct Case {
        const char *name;
        int approximate;
        t_wavefunc expected;
    };
    const Case cases[] = {
        {"square", 0, ondavi_square}, {"square", 1, ondavi_square_aprox},
        {"pulse", 0, ondavi_pulse},   {"sawtriangle", -2, ondavi_sawtriangle_aprox},
        {"rsaw", 0, ondavi_rsaw},     {"triangle", 7, ondavi_triangle_aprox},
    };
    for (const Case &c : cases) {
        x.x_approximate = c.approximate;
        x.x_wave = untouched;
        ondavi_type(&x, gensym(c.name));
        EXPECT_EQ(x.x_wave, c.expected) << c.name << ' ' << c.approximate;
        EXPECT_EQ(x.x_type, gensym(c.name));
        EXPECT_EQ(x.x_approximate, c.approximate);
    }
    EXPECT_TRUE(host::texts().empty());
}

TEST_F(Messages, UnknownTypeIsReportedAndKeepsTheEvaluatorUntilAListedName)
{
    ondavi_type(&x, gensym("Square"));
    EXPECT_EQ(host::texts(), std::vector<std::string>{"error: ondavi~: Uknown type Square, leaving as is"});
    EXPECT_EQ(x.x_type, gensym("Square"));
    EXPECT_EQ(x.x_wave, ondavi_saw);

    // The flag changes, the evaluator cannot follow: no name to look up.
    host::reset();
    ondavi_approximate(&x, 1);
    EXPECT_EQ(x.x_approximate, 1);
    EXPECT_EQ(x.x_wave, ondavi_saw);
    EXPECT_TRUE(host::texts().empty());

    ondavi_type(&x, gensym("square"));
    EXPECT_EQ(x.x_wave, ondavi_square_aprox);
}

TEST_F(Messages, CutoffBeforeTheFirstBlockAcceptsAnythingFromOne)
{
    struct Case {
        float v, stored;
    };
    // x_nyquist is still 0: nothing is rejected, and a value below 1 stores -1.
    for (Case c : {Case{30000, 30000}, Case{1, 1}, Case{0, -1}, Case{0.5f, -1}, Case{-20, -1}, Case{inf_f, inf_f}}) {
        x.x_cutoff = 123;
        ondavi_cutoff(&x, c.v);
        EXPECT_EQ(x.x_cutoff, c.stored) << c.v;
    }
    EXPECT_TRUE(host::texts().empty());
}

TEST_F(Messages, CutoffAfterABlockIsBoundedByItsNyquistLimit)
{
    objtest::calls.clear();
    x.x_wave = objtest::recording_wave;
    objtest::run_block(&x, 44100, {440});
    ASSERT_EQ(x.x_nyquist, 22049.0f);
    struct Case {
        float v, stored;
    };
    // NaN is not above the limit and not 1 or more: it takes the below-1 branch.
    for (Case c :
         {Case{22049, 22049}, Case{1, 1}, Case{0, 22048}, Case{0.5f, 22048}, Case{-3, 22048}, Case{nan_f, 22048}}) {
        x.x_cutoff = 123;
        ondavi_cutoff(&x, c.v);
        EXPECT_EQ(x.x_cutoff, c.stored) << c.v;
    }
    EXPECT_TRUE(host::texts().empty());

    x.x_cutoff = 123;
    ondavi_cutoff(&x, 22050);
    ondavi_cutoff(&x, 22049.002f);  // the next float above the limit
    ondavi_cutoff(&x, inf_f);
    EXPECT_EQ(x.x_cutoff, 123.0f);
    EXPECT_EQ(host::texts(),
              (std::vector<std::string>{
                  "error: ondavi~: 22050.000000 is greater than the nyquist limit 22049.000000, ignoring",
                  "error: ondavi~: 22049.001953 is greater than the nyquist limit 22049.000000, ignoring",
                  "error: ondavi~: inf is greater than the nyquist limit 22049.000000, ignoring"}));
}

TEST_F(Messages, MaxTruncatesThroughAnIntAndWarnsAboveTheDefault)
{
    struct Case {
        float v;
        unsigned int stored;
        bool warns;
    };
    const Case cases[] = {
        {0, 1104, false},
        {-3, 1104, false},
        {0.9f, 1104, false},
        {50.7f, 50, false},
        {1, 1, false},
        {1104, 1104, false},
        {1105, 1105, true},
        {2147483520.0f, 2147483520u, true},  // the top float in range
        {2147483648.0f, 1104, false},        // 2^31: beyond int, so "not positive"
        {3e9f, 1104, false},
        {-3e9f, 1104, false},
        {inf_f, 1104, false},
        {nan_f, 1104, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.v);
        host::reset();
        x.x_maxharmonics = 7;
        ondavi_max(&x, c.v);
        EXPECT_EQ(x.x_maxharmonics, c.stored);
        if (c.warns)
            EXPECT_EQ(host::texts(),
                      std::vector<std::string>{"ondavi~: maximum number of harmonics " + std::to_string(c.stored) +
                                               " might be too high. you are warned"});
        else
            EXPECT_TRUE(host::texts().empty());
    }
}

TEST_F(Messages, ApproximateSwitchesOnAnyNonzeroValueAndOnlyOnAChange)
{
    x.x_type = gensym("pulse");
    x.x_wave = ondavi_pulse;
    ondavi_approximate(&x, 0.5f);  // nonzero, unlike the creation argument 0.5
    EXPECT_EQ(x.x_approximate, 1);
    EXPECT_EQ(x.x_wave, ondavi_pulse_aprox);

    x.x_wave = untouched;
    ondavi_approximate(&x, 1);  // no change of the flag: the evaluator stays
    EXPECT_EQ(x.x_wave, untouched);

    ondavi_approximate(&x, 0);
    EXPECT_EQ(x.x_approximate, 0);
    EXPECT_EQ(x.x_wave, ondavi_pulse);

    ondavi_approximate(&x, nan_f);  // NaN is not 0
    EXPECT_EQ(x.x_approximate, 1);
    EXPECT_TRUE(host::texts().empty());
}

TEST_F(Messages, ApproximateAfterAnyOtherCreationFlagChoosesAfresh)
{
    struct Case {
        int old;
        float v;
        t_wavefunc expected;
    };
    // Creation may leave any integer; it differs from 0 and 1, so either flag
    // selects anew.
    for (Case c :
         {Case{5, 1, ondavi_square_aprox}, Case{-1, 0, ondavi_square}, Case{INT_MIN, 1, ondavi_square_aprox}}) {
        x.x_type = gensym("square");
        x.x_approximate = c.old;
        x.x_wave = untouched;
        ondavi_approximate(&x, c.v);
        EXPECT_EQ(x.x_approximate, static_cast<int>(c.v));
        EXPECT_EQ(x.x_wave, c.expected) << c.old;
    }
}

}  // namespace
