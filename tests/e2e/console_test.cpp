// The console in the real Pd: the banner, every creation error (after which
// Pd creates no object), the shared tables built by the first live instance
// and freed after the last, objects created and cleared while Pd runs, and
// the diagnostic messages "print" and "testsine".
#include "compare.h"
#include "host_double.h"
#include "object/ondavi.h"
#include "pd_rig.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace e2e {
namespace {

using pdrig::couldnt_create;

// Runs in Pd, and gives the console with what the rig itself adds left out.
std::vector<std::string> console_of(const pdrig::Scaffold &patch)
{
    pdrig::WorkDir dir;
    pdrig::Output out = patch.run(pdrig::Host::from_build(), dir, 44100);
    EXPECT_TRUE(out.run.finished && out.run.exit_status == 0) << "pd failed in " << dir.path();
    if (testing::Test::HasFailure())
        dir.keep();
    return out.run.console;
}

// The lines the reference posts for a creation with these arguments.
std::vector<std::string> reference_creation(const std::string &args)
{
    host::reset();
    ondavi_tilde_setup();
    host::clear_lines();
    void *x = host::create(parse_atoms(args));
    std::vector<std::string> lines = host::texts();
    host::destroy(x);
    return lines;
}

TEST(Console, CreationErrorsAndTheTablesLifetime)
{
    pdrig::Scaffold patch(64);
    // Creations that fail: each reports, and Pd then says it created nothing.
    pdrig::Canvas bad;
    const char *const failing[] = {"ondavi~",
                                   "ondavi~ 3",
                                   "ondavi~ saw foo",
                                   "ondavi~ saw 0 foo",
                                   "ondavi~ saw 0 1104 foo",
                                   "ondavi~ saw 0 1104 0 foo"};
    for (const char *text : failing)
        bad.obj(text);
    patch.top().subpatch("bad", bad);
    // Two live instances, the first of which builds the tables.
    pdrig::Canvas sub;
    sub.obj("ondavi~ bogus 440");
    sub.obj("ondavi~ saw 440");
    patch.top().subpatch("sub", sub);
    // While Pd runs: clear them (the tables go), fail a creation (nothing is
    // built), create two (the first builds), clear, create again.
    patch.message(0, "; pd-sub clear");
    patch.message(64, "; pd-sub obj 10 10 ondavi~ 5");
    patch.message(128, "; pd-sub obj 10 10 ondavi~ saw 440");
    patch.message(192, "; pd-sub obj 10 10 ondavi~ triangle 220");
    patch.message(256, "; pd-sub clear");
    patch.message(320, "; pd-sub obj 10 10 ondavi~ square");

    const std::string symbol_first =
        "error: ondavi~: first argument must be a symbol: type (saw, rsaw, square, triangle, pulse)";
    std::vector<std::vector<std::string>> parts{
        {kBanner, "error: ondavi~: missing first argument: type (saw, rsaw, square, triangle, pulse)"},
        couldnt_create("ondavi~"),
        {symbol_first},
        couldnt_create("ondavi~ 3"),
        {"error: ondavi~: second argument must be a float: initial frequency"},
        couldnt_create("ondavi~ saw foo"),
        {"error: ondavi~: third argument must be a float: max number of generated harmonics (default 1104)"},
        couldnt_create("ondavi~ saw 0 foo"),
        reference_creation("saw 0 1104 foo"),
        couldnt_create("ondavi~ saw 0 1104 foo"),
        reference_creation("saw 0 1104 0 foo"),
        couldnt_create("ondavi~ saw 0 1104 0 foo"),
        {kCreatingTables, "error: ondavi~: Uknown type bogus, using saw"},
        {kDeletingTables, symbol_first},
        couldnt_create("ondavi~ 5"),
        {kCreatingTables, kDeletingTables, kCreatingTables},
    };
    std::vector<std::string> expected;
    for (const auto &part : parts)
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(console_of(patch), expected);
}

// "print" and "testsine" post the same lines as the reference, which are
// checked here at the points where their numbers are known.
TEST(Console, DiagnosticMessages)
{
    Scenario s{64, 64, 44100, {}, {}, {}};
    auto voice = [&](const std::string &args, std::vector<Message> messages) {
        s.voices.push_back({args, -1, -1, false});
        for (const auto &m : messages)
            s.events.push_back({0, static_cast<int>(s.voices.size()) - 1, m});
    };
    // Every series at cutoff 10000 and 100 Hz: 100 harmonics, nearest table 96.
    for (const char *wave : {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"})
        voice(std::string(wave) + " 0 1104 10000", {print(100)});
    voice("saw", {print(440)});                                           // default cutoff 0: N = 0
    voice("square 0 1104 10000 1", {print(100), print(0), print(-100)});  // approximate: one line each
    // The nearest table for 4, 12, 20 and (past the banks) 1108 harmonics.
    voice("triangle 0 1104 10000", {max(4), print(100), max(12), print(100), max(20), print(100)});
    voice("triangle 0 2000 110800", {print(100)});
    voice("saw", {testsine(0.25f), testsine(0.1f), testsine(0.00048828125f), testsine(-0.3f), testsine(1.75f),
                  testsine(3.1f)});

    pdrig::WorkDir dir;
    const Result pd = run_in_pd(s, dir);
    const Result reference = run_reference(s);
    EXPECT_EQ(pd.console, reference.console);

    // Where each message's lines start: after the banner and the tables.
    const auto &c = pd.console;
    ASSERT_EQ(c.size(), 2 + 6 * 101 + 1 + 3 + (1 + 4) + (1 + 12) + (1 + 20) + (1 + 1108) + 6 * 3);
    const std::string nearest96 = "ondavi~: nearest harmonics is 96 of 100";
    for (size_t w = 0; w < 6; ++w)
        EXPECT_EQ(c[2 + 101 * w], nearest96) << "series " << w;
    // The sawtooth series, with its own signs, for saw, rsaw and pulse alike.
    EXPECT_EQ(c[3], "ondavi~: 1\t0.636620");
    EXPECT_EQ(c[5], "ondavi~: 3\t-0.212207");
    for (size_t w : {1u, 5u})
        EXPECT_TRUE(std::equal(c.begin() + 2, c.begin() + 103, c.begin() + 2 + 101 * w)) << "series " << w;

    size_t i = 2 + 6 * 101;
    auto next = [&](size_t lines) {
        const std::string &first = c.at(i);
        i += lines;
        return first;
    };
    EXPECT_EQ(next(1), "ondavi~: nearest harmonics is 8 of 0");
    EXPECT_EQ(next(1), nearest96);
    EXPECT_EQ(next(1), "ondavi~: nearest harmonics is 1104 of 1104");
    EXPECT_EQ(next(1), "ondavi~: nearest harmonics is 8 of 0");
    EXPECT_EQ(next(5), "ondavi~: nearest harmonics is 8 of 4");
    EXPECT_EQ(next(13), "ondavi~: nearest harmonics is 16 of 12");
    EXPECT_EQ(next(21), "ondavi~: nearest harmonics is 16 of 20");
    EXPECT_EQ(next(1109), "ondavi~: nearest harmonics is 1104 of 1108");
    const std::vector<std::string> quarter(c.begin() + static_cast<long>(i), c.begin() + static_cast<long>(i) + 3);
    EXPECT_EQ(quarter, (std::vector<std::string>{"ondavi~: linear sin(2pi 0.250000) = 1.000000",
                                                 "ondavi~: 4point sin(2pi 0.250000) = 1.000000",
                                                 "ondavi~:   real sin(2pi 0.250000) = 1.000000"}));
    // At a table point (1/2048) the linear read is the point itself, and the
    // four-point read agrees with it.
    auto value = [&](size_t line) { return c.at(line).substr(c.at(line).find(" = ")); };
    EXPECT_EQ(value(i + 6), value(i + 7));
    // Beyond one cycle the phase is posted as given; the sine is the same.
    EXPECT_EQ(c.at(i + 14), "ondavi~:   real sin(2pi 1.750000) = -1.000000");
}

}  // namespace
}  // namespace e2e
