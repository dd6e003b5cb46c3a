// Creation: argument checks, conversions, the waveform catalogue, and the
// tables built for the first live instance.
#include <climits>
#include <cmath>
#include <limits>

#include "lifetime_threads.h"
#include "object_support.h"

namespace {

using host::flt;
using host::sym;
using objtest::TablesHeld;

using objtest::inf_f;
using objtest::nan_f;

std::vector<std::string> error(const std::string &text) { return {"error: " + text}; }

// ------------------------------------------------------------ argument errors

class CreateErrors : public testing::Test {
protected:
    void SetUp() override
    {
        objtest::register_class();
        ASSERT_EQ(ondavi_count, 0);
    }
};

TEST_F(CreateErrors, EachBadArgumentIsReportedAndCreatesNothing)
{
    struct Case {
        std::vector<t_atom> args;
        const char *text;
    };
    const Case cases[] = {
        {{}, "ondavi~: missing first argument: type (saw, rsaw, square, triangle, pulse)"},
        {{flt(1)},
         "ondavi~: first argument must be a symbol: type (saw, rsaw, square, "
         "triangle, pulse)"},
        {{flt(1), sym("saw")},
         "ondavi~: first argument must be a symbol: type (saw, rsaw, "
         "square, triangle, pulse)"},
        {{sym("saw"), sym("440")}, "ondavi~: second argument must be a float: initial frequency"},
        {{sym("saw"), flt(440), sym("x")},
         "ondavi~: third argument must be a float: max number of generated harmonics (default "
         "1104)"},
        {{sym("saw"), flt(440), flt(50), sym("x")},
         "ondavi~: fourth argument must be a float: cutoff frequency (default the nyquist limit)"},
        {{sym("saw"), flt(440), flt(50), flt(0), sym("x")},
         "ondavi~: fifth argument must be a float: approximate flag (default 0, off)"},
        // The first bad argument is the one reported, and checking stops there.
        {{sym("saw"), sym("a"), sym("b"), sym("c"), sym("d")},
         "ondavi~: second argument must be a float: initial frequency"},
        // An unknown name is no argument error: it is not reached.
        {{sym("foo"), flt(440), sym("x")},
         "ondavi~: third argument must be a float: max number of generated harmonics (default "
         "1104)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        host::reset();
        EXPECT_EQ(host::create(c.args), nullptr);
        EXPECT_EQ(host::texts(), error(c.text));
        EXPECT_EQ(host::allocations(), 0u);  // no table was built
        EXPECT_EQ(host::objects(), 0u);      // no record was made
        EXPECT_EQ(host::inlets() + host::outlets(), 0u);
        EXPECT_EQ(ondavi_count, 0);
    }
}

// ------------------------------------------------------------ record and conversions

class CreateRecord : public TablesHeld {};

TEST_F(CreateRecord, NameAloneGivesTheDefaultsAndThePorts)
{
    t_ondavi *x = make({sym("saw")});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->x_f, 0.0f);
    EXPECT_EQ(x->x_maxharmonics, 1104u);
    EXPECT_EQ(x->x_cutoff, 0.0f);
    EXPECT_EQ(x->x_nyquist, 0.0f);
    EXPECT_EQ(x->x_approximate, 0);
    EXPECT_EQ(x->x_phase, 0.0);
    EXPECT_EQ(x->x_type, gensym("saw"));
    EXPECT_EQ(x->x_wave, ondavi_saw);
    EXPECT_EQ(host::inlets(), 2u);  // ft1 and the width signal; the left one is the class's
    EXPECT_EQ(host::outlets(), 1u);
    EXPECT_TRUE(host::texts().empty());  // the tables exist already: nothing to post
    host::destroy(x);
}

TEST_F(CreateRecord, ArgumentsAreStoredAndExtraOnesIgnored)
{
    t_ondavi *x = make({sym("square"), flt(440.5f), flt(2000), flt(-300), flt(1), sym("more"), flt(7)});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->x_f, 440.5f);
    EXPECT_EQ(x->x_maxharmonics, 2000u);  // above 1104, and no warning at creation
    EXPECT_EQ(x->x_cutoff, -300.0f);      // stored with no range test
    EXPECT_EQ(x->x_approximate, 1);
    EXPECT_EQ(x->x_wave, ondavi_square_aprox);
    EXPECT_TRUE(host::texts().empty());
    host::destroy(x);
}

// Flags stand before the waveform name; without one, the list means what
// it always meant, and a word that only looks like a flag is the name.
TEST_F(CreateRecord, FlagsBeforeTheNameAreTakenAndTheRestReadAsBefore)
{
    struct Case {
        const char *what;
        std::vector<t_atom> args;
        t_ondavi_flags flags;
        t_symbol *type;
        float frequency;
    };
    const Case cases[] = {
        {"no flag", {sym("saw"), flt(220)}, {}, gensym("saw"), 220},
        {"fine", {sym("-fine"), sym("saw"), flt(55)}, {true, false, false}, gensym("saw"), 55},
        {"sync and pm", {sym("-pm"), sym("-sync"), sym("square"), flt(3)}, {false, true, true}, gensym("square"), 3},
        {"repeated", {sym("-sync"), sym("-sync"), sym("saw")}, {false, true, false}, gensym("saw"), 0},
        {"after the five", {sym("saw"), flt(5), flt(0), flt(0), flt(0), sym("-fine")}, {}, gensym("saw"), 5},
        {"unknown word", {sym("-foo")}, {}, gensym("-foo"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        t_ondavi *x = make(c.args);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->x_flags.fine, c.flags.fine);
        EXPECT_EQ(x->x_flags.sync, c.flags.sync);
        EXPECT_EQ(x->x_flags.pm, c.flags.pm);
        EXPECT_EQ(x->x_type, c.type);
        EXPECT_EQ(x->x_f, c.frequency);
        host::destroy(x);
    }
    // Flags alone leave no waveform: the usual first-argument error.
    host::reset();
    EXPECT_EQ(host::create({sym("-fine")}), nullptr);
    EXPECT_EQ(host::texts(), error("ondavi~: missing first argument: type (saw, rsaw, square, triangle, pulse)"));
}

TEST_F(CreateRecord, CutoffIsStoredUnchanged)
{
    for (float cutoff : {30000.0f, -5.0f, 0.5f, 1e30f}) {
        t_ondavi *x = make({sym("saw"), flt(0), flt(0), flt(cutoff)});
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(objtest::bits(x->x_cutoff), objtest::bits(cutoff)) << cutoff;
        host::destroy(x);
    }
}

TEST_F(CreateRecord, MaximumIsDefaultedTruncatedAndSaturated)
{
    struct Case {
        float arg;
        unsigned int expected;
    };
    const Case cases[] = {
        {0.0f, 1104u},
        {-5.0f, 1104u},
        {nan_f, 1104u},
        {-inf_f, 1104u},
        {0.5f, 0u},  // greater than 0, so kept, and then truncated
        {50.9f, 50u},
        {1105.0f, 1105u},
        {4294967040.0f, 4294967040u},  // the largest float below 2^32
        {4294967296.0f, UINT_MAX},     // 2^32
        {1e30f, UINT_MAX},
        {inf_f, UINT_MAX},
    };
    for (const Case &c : cases) {
        t_ondavi *x = make({sym("saw"), flt(0), flt(c.arg)});
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->x_maxharmonics, c.expected) << c.arg;
        host::destroy(x);
    }
    EXPECT_TRUE(host::texts().empty());
}

TEST_F(CreateRecord, ApproximateFlagIsTruncatedTowardZero)
{
    struct Case {
        float arg;
        int expected;
    };
    // Beyond int's range the flag saturates with the value's sign, nonzero as
    // a magnitude of 1 or more must be; NaN has no magnitude and leaves it off.
    const Case cases[] = {
        {0.5f, 0},
        {-0.5f, 0},
        {0.999f, 0},
        {1.0f, 1},
        {-1.0f, -1},
        {2.9f, 2},
        {-2147483648.0f, INT_MIN},
        {1e30f, INT_MAX},
        {2147483648.0f, INT_MAX},
        {-1e30f, INT_MIN},
        {inf_f, INT_MAX},
        {nan_f, 0},
    };
    for (const Case &c : cases) {
        t_ondavi *x = make({sym("triangle"), flt(0), flt(0), flt(0), flt(c.arg)});
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->x_approximate, c.expected) << c.arg;
        EXPECT_EQ(x->x_wave, c.expected ? ondavi_triangle_aprox : ondavi_triangle) << c.arg;
        host::destroy(x);
    }
}

// ------------------------------------------------------------ catalogue

struct Listed {
    const char *name;
    t_wavefunc exact, approximate;
};
const Listed catalogue[] = {
    {"saw", ondavi_saw, ondavi_saw_aprox},
    {"rsaw", ondavi_rsaw, ondavi_rsaw_aprox},
    {"square", ondavi_square, ondavi_square_aprox},
    {"triangle", ondavi_triangle, ondavi_triangle_aprox},
    {"sawtriangle", ondavi_sawtriangle, ondavi_sawtriangle_aprox},
    {"pulse", ondavi_pulse, ondavi_pulse_aprox},
};

TEST_F(CreateRecord, EveryListedNameSelectsItsExactOrApproximateEvaluator)
{
    for (const Listed &w : catalogue) {
        for (float flag : {0.0f, 1.0f, -3.0f}) {
            SCOPED_TRACE(std::string(w.name) + " approximate " + std::to_string(flag));
            t_ondavi *x = make({sym(w.name), flt(0), flt(0), flt(0), flt(flag)});
            ASSERT_NE(x, nullptr);
            EXPECT_EQ(x->x_wave, flag != 0 ? w.approximate : w.exact);
            EXPECT_EQ(x->x_type, gensym(w.name));
            host::destroy(x);
        }
    }
    EXPECT_TRUE(host::texts().empty());
}

TEST(ObjectCatalogue, LooksNamesUpByExactEqualityOnly)
{
    for (const Listed &w : catalogue) {
        const t_ondavi_wave *found = ondavi_findwave(gensym(w.name));
        ASSERT_NE(found, nullptr) << w.name;
        EXPECT_STREQ(found->name, w.name);
        EXPECT_EQ(ondavi_selectwave(found, 0), w.exact);
        EXPECT_EQ(ondavi_selectwave(found, 1), w.approximate);
        EXPECT_EQ(ondavi_selectwave(found, INT_MIN), w.approximate);
    }
    for (const char *name : {"Saw", "sa", "sawt", "saw ", "", "SQUARE", "sawtooth"})
        EXPECT_EQ(ondavi_findwave(gensym(name)), nullptr) << '"' << name << '"';
    EXPECT_EQ(ondavi_findwave(nullptr), nullptr);
}

TEST_F(CreateRecord, UnknownNameRunsTheExactSawAndKeepsTheName)
{
    for (float flag : {0.0f, 1.0f}) {
        t_ondavi *x = make({sym("sine"), flt(220), flt(0), flt(0), flt(flag)});
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->x_wave, ondavi_saw) << flag;  // never the approximate saw
        EXPECT_EQ(x->x_type, gensym("sine"));
        EXPECT_EQ(x->x_approximate, static_cast<int>(flag));
        EXPECT_EQ(x->x_f, 220.0f);
        EXPECT_EQ(host::texts(), error("ondavi~: Uknown type sine, using saw"));
        host::destroy(x);
        host::reset();
    }
}

// ------------------------------------------------------------ table lifetime

class CreateTables : public testing::Test {
protected:
    void SetUp() override
    {
        objtest::register_class();
        ASSERT_EQ(ondavi_count, 0);
    }
};

TEST_F(CreateTables, FirstCreationBuildsTheTablesBeforeItReportsAnUnknownName)
{
    void *first = host::create({sym("foo")});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ondavi_count, 1);
    EXPECT_EQ(host::texts(), (std::vector<std::string>{"ondavi~: creating look up tables",
                                                       "error: ondavi~: Uknown type foo, using saw"}));
    host::reset();
    void *second = host::create({sym("foo")});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ondavi_count, 2);
    EXPECT_EQ(host::texts(), error("ondavi~: Uknown type foo, using saw"));
    EXPECT_EQ(host::allocations(), 0u);
    host::destroy(second);
    host::destroy(first);
    EXPECT_EQ(ondavi_count, 0);
}

TEST_F(CreateTables, FailedCreationLeavesTheCountSoTheNextOneBuilds)
{
    EXPECT_EQ(host::create({flt(3)}), nullptr);
    EXPECT_EQ(ondavi_count, 0);
    host::reset();
    void *x = host::create({sym("saw")});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(ondavi_count, 1);
    EXPECT_EQ(host::texts().front(), "ondavi~: creating look up tables");
    host::destroy(x);
}

// When the host runs out of memory during the build, creation fails cleanly:
// no record, the count still 0, every byte returned, and a later creation
// builds the tables from scratch.  The build obtains 558 blocks: the sine
// table, four bank arrays, 552 wavetables and the fast build's scratch.
TEST_F(CreateTables, TableBuildOutOfMemoryFailsCreationCleanly)
{
    for (size_t failing : {size_t{1}, size_t{2}, size_t{6}, size_t{300}, size_t{557}, size_t{558}}) {
        SCOPED_TRACE(failing);
        host::reset();
        const size_t held = host::bytes_outstanding();
        host::fail_allocation(failing);
        EXPECT_EQ(host::create({sym("saw"), flt(440)}), nullptr);
        host::fail_allocation(0);
        EXPECT_EQ(ondavi_count, 0);
        EXPECT_EQ(host::objects(), 0u);
        EXPECT_EQ(host::bytes_outstanding(), held);
        EXPECT_EQ(host::bad_frees(), 0u);
        const std::vector<std::string> texts = host::texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], "ondavi~: creating look up tables");
        EXPECT_EQ(texts[1].rfind("error: ondavi~: ", 0), 0u) << texts[1];
    }
    host::reset();
    void *x = host::create({sym("saw"), flt(440)});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(ondavi_count, 1);
    EXPECT_EQ(host::allocations(), 558u);
    EXPECT_NE(ondavi_sin_table, nullptr);
    host::destroy(x);
}

// Hosts with many Pd instances on many threads create and delete instances
// in several of them at once: the count and the tables stay whole, every
// sample is the one a single thread plays, and the last deletion frees
// everything.  Eight threads start from no instance, so the first build
// meets other creations and, as instances come and go, later builds meet
// teardowns.
TEST_F(CreateTables, CreationsAndDeletionsOnManyThreadsKeepTheTablesWhole)
{
    const std::vector<float> reference = host::lifetime_reference();
    host::reset();
    // A table build costs tens of times more under an emulator: fewer steps
    // there.
#ifdef ONDAVI_EMULATED
    constexpr unsigned steps = 6;
#else
    constexpr unsigned steps = 24;
#endif
    std::vector<std::vector<uint8_t>> plans(8);
    for (size_t t = 0; t < plans.size(); ++t)
        for (unsigned step = 0; step < steps; ++step)
            plans[t].push_back(static_cast<uint8_t>(step * 37 + t * 11));
    EXPECT_TRUE(host::run_lifetime_threads(plans, reference));
    EXPECT_EQ(ondavi_count, 0);
    EXPECT_EQ(ondavi_sin_table, nullptr);
    EXPECT_EQ(ondavi_sawwave_table, nullptr);
    EXPECT_EQ(host::bytes_outstanding(), 0u);
    EXPECT_EQ(host::bad_frees(), 0u);
    const host::TableLines tables = host::table_lines();
    EXPECT_GE(tables.builds, 1u);
    EXPECT_EQ(tables.builds, tables.teardowns);
    EXPECT_TRUE(tables.last_teardown);
}

}  // namespace
