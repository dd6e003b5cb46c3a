// The signal routine, driven through the chain entry that "dsp" adds, with
// a recording evaluator in place of a waveform: what it is handed (count,
// phase, width) is what the routine computed.
#include <cmath>
#include <limits>

#include "object_support.h"

namespace {

using objtest::bits;
using objtest::calls;
using objtest::run_block;

using objtest::inf_f;
using objtest::nan_f;

class Perform : public testing::Test {
protected:
    void SetUp() override
    {
        x = objtest::bare_record();
        x.x_wave = objtest::recording_wave;
        calls.clear();
        host::reset();
    }
    // The phases that a block of constant frequency f hands to the evaluator.
    std::vector<float> phases() const
    {
        std::vector<float> out;
        for (const objtest::Call &c : calls)
            out.push_back(c.phase);
        return out;
    }
    t_ondavi x;
};

// The phase sample k should run at, recomputed independently of the bias
// trick: k increments summed in double, the fraction taken with floor.
double reference_phase(double start, float f, float sr, int k)
{
    const double inc = static_cast<double>(f * (1.0f / sr));
    double a = start + ONDAVI_WRAPBIAS;
    for (int i = 0; i < k; ++i)
        a += inc;
    const double p = a - ONDAVI_WRAPBIAS;  // exact in [2^20, 2^21)
    return p - std::floor(p);
}

TEST_F(Perform, DspAddsOneEntryWithTheSixWords)
{
    std::vector<t_sample> f(64), w(64), o(64);
    t_signal in{}, pw{}, out{};
    in.s_n = pw.s_n = out.s_n = 64;
    in.s_sr = 44100;
    in.s_vec = f.data();
    pw.s_vec = w.data();
    out.s_vec = o.data();
    t_signal *sp[3] = {&in, &pw, &out};
    ondavi_dsp(&x, sp);
    ASSERT_EQ(host::dsp_entries().size(), 1u);
    const host::DspEntry &e = host::dsp_entries()[0];
    EXPECT_EQ(e.routine, ondavi_perform);
    const std::vector<t_int> expected{reinterpret_cast<t_int>(&x),
                                      reinterpret_cast<t_int>(f.data()),
                                      reinterpret_cast<t_int>(w.data()),
                                      reinterpret_cast<t_int>(o.data()),
                                      64,
                                      reinterpret_cast<t_int>(&in)};
    EXPECT_EQ(e.words, expected);
}

TEST_F(Perform, StoresTheNyquistLimitOfEveryBlock)
{
    struct Case {
        float sr, nyquist;
    };
    for (Case c : {Case{44100, 22049}, Case{48000, 23999}, Case{22050, 11024}, Case{44100, 22049}}) {
        x.x_cutoff = 5000;  // in use or not, the limit is refreshed
        run_block(&x, c.sr, {440, 440});
        EXPECT_EQ(x.x_nyquist, c.nyquist) << c.sr;
    }
}

TEST_F(Perform, HarmonicCountIsTheLimitOverTheFrequencyCapped)
{
    struct Case {
        float sr, cutoff;
        unsigned int maximum;
        float f;
        unsigned int n;
    };
    const Case cases[] = {
        {44100, 0, 1104, 440, 50},  // 22049 / 440 = 50.11
        {48000, 0, 1104, 440, 54},  // 23999 / 440 = 54.54
        {44100, 10000, 1104, 100, 100},
        {44100, 10000, 1104, 30000, 0},  // above the cutoff
        {44100, 0, 20, 100, 20},
        {44100, 0, 1104, 1e-6f, 1104},  // a quotient far beyond 2^31
        {44100, 0, 4294967295u, 1e-6f, 4294967295u},
        {44100, 0, 1104, 22049, 1},
        {44100, 0, 1104, 22050, 0},
        {44100, 0, 1104, inf_f, 0},
        {44100, 3e38f, 1104, 1e-30f, 1104},  // the quotient overflows to infinity
        {44100, -1, 1104, 0.5f, 0},          // a negative limit never counts below 0
        {44100, -1, 1104, 100, 0},
        {44100, -30000, 1104, 100, 0},
        {44100, nan_f, 1104, 100, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sr " << c.sr << " cutoff " << c.cutoff << " max " << c.maximum << " f "
                                        << c.f);
        x.x_cutoff = c.cutoff;
        x.x_maxharmonics = c.maximum;
        calls.clear();
        run_block(&x, c.sr, {c.f, c.f});
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].n, c.n);
        EXPECT_EQ(calls[1].n, c.n);
    }
}

TEST_F(Perform, PhaseAccumulatesInDoubleFromSinglePrecisionIncrements)
{
    EXPECT_EQ(441.0f * (1.0f / 44100.0f), 0.0099999998f);
    const std::vector<t_sample> out = run_block(&x, 44100, std::vector<t_sample>(64, 441.0f));
    ASSERT_EQ(calls.size(), 64u);
    for (int k = 0; k < 64; ++k) {
        const float expected = static_cast<float>(reference_phase(0, 441, 44100, k));
        EXPECT_EQ(bits(calls[k].phase), bits(expected)) << "sample " << k;
        EXPECT_EQ(calls[k].n, 49u);  // 22049 / 441 = 49.998
        // The evaluator's value is the output sample, unchanged.
        EXPECT_EQ(bits(out[k]), bits(expected + 0.0f + 49.0f)) << k;
    }
    EXPECT_EQ(bits(x.x_phase), bits(reference_phase(0, 441, 44100, 64)));

    // The next block goes on from there, without a seam.
    calls.clear();
    run_block(&x, 44100, std::vector<t_sample>(64, 441.0f));
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(bits(calls[k].phase), bits(static_cast<float>(reference_phase(0, 441, 44100, 64 + k))))
            << "sample " << 64 + k;
}

TEST_F(Perform, NoFrequencyGivesSilenceAndRestartsThePhase)
{
    const float inc = 441.0f * (1.0f / 44100.0f);
    for (float none : {0.0f, -0.0f, -441.0f, nan_f, -inf_f}) {
        SCOPED_TRACE(none);
        x.x_phase = 0.3;
        calls.clear();
        const std::vector<t_sample> out =
            run_block(&x, 44100, {441, 441, none, 441, 441, none}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
        // The evaluator is not called for the silent samples.
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(bits(out[2]), bits(0.0f));
        EXPECT_EQ(bits(out[5]), bits(0.0f));
        EXPECT_EQ(calls[0].phase, 0.3f);
        EXPECT_EQ(calls[2].phase, 0.0f);  // the sample after the gap starts at 0 ...
        EXPECT_EQ(bits(calls[3].phase), bits(static_cast<float>(static_cast<double>(inc))));
        EXPECT_EQ(calls[2].width, 0.4f);
        EXPECT_EQ(x.x_phase, 0.0);  // ... and a silent last sample leaves phase 0
    }
}

TEST_F(Perform, FirstSampleRunsAtTheStoredPhaseWrapped)
{
    struct Case {
        float set, runs_at;
    };
    // |p| below 2^19: the fractional part toward minus infinity.
    const Case cases[] = {{0.25f, 0.25f}, {1.25f, 0.25f},  {-0.75f, 0.25f},
                          {2.75f, 0.75f}, {-0.25f, 0.75f}, {-3.0f, 0.0f}};
    for (const Case &c : cases) {
        ondavi_ft1(&x, c.set);
        EXPECT_EQ(x.x_phase, static_cast<double>(c.set));  // stored as given, unwrapped
        calls.clear();
        run_block(&x, 44100, {441});
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].phase, c.runs_at) << c.set;
        EXPECT_GE(x.x_phase, 0.0);
        EXPECT_LT(x.x_phase, 1.0);
    }
}

TEST_F(Perform, WrapIsDefinedForEveryStoredPhase)
{
    // Beyond 2^19 cycles, infinite or NaN: not the fractional part, but still
    // a phase in [0, 1) and no trap.
    for (double set :
         {1e10, -1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        x.x_phase = set;
        calls.clear();
        run_block(&x, 44100, {441, 441});
        ASSERT_EQ(calls.size(), 2u);
        for (const objtest::Call &c : calls) {
            EXPECT_GE(c.phase, 0.0f) << set;
            EXPECT_LE(c.phase, 1.0f) << set;
        }
        EXPECT_GE(x.x_phase, 0.0) << set;
        EXPECT_LT(x.x_phase, 1.0) << set;
    }
}

TEST_F(Perform, PhaseJustBelowOneReachesTheEvaluatorAsOne)
{
    struct Case {
        double phase;
        float expected;
    };
    const Case cases[] = {
        {1.0 - std::ldexp(1.0, -25), 1.0f},  // a tie, to even
        {1.0 - std::ldexp(1.0, -26), 1.0f},
        {1.0 - std::ldexp(1.0, -32), 1.0f},
        {1.0 - std::ldexp(1.0, -25) - std::ldexp(1.0, -32), 1.0f - std::ldexp(1.0f, -24)},
    };
    for (const Case &c : cases) {
        x.x_phase = c.phase;
        calls.clear();
        run_block(&x, 44100, {441});
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(bits(calls[0].phase), bits(c.expected)) << c.phase;
    }
}

TEST_F(Perform, WidthReachesTheEvaluatorUnchanged)
{
    const std::vector<t_sample> widths{0.3f, -7.5f, 1e30f, nan_f, -0.0f, inf_f};
    run_block(&x, 44100, std::vector<t_sample>(widths.size(), 441.0f), widths);
    ASSERT_EQ(calls.size(), widths.size());
    for (size_t i = 0; i < widths.size(); ++i)
        EXPECT_EQ(bits(calls[i].width), bits(widths[i])) << i;
}

TEST_F(Perform, SharedOutputBufferGivesTheSameResult)
{
    std::vector<t_sample> f, w;
    for (int i = 0; i < 64; ++i) {
        f.push_back(i % 9 == 4 ? 0.0f : 100.0f + 37.0f * static_cast<float>(i));
        w.push_back(0.01f * static_cast<float>(i));
    }
    x.x_phase = 0.6;
    const std::vector<t_sample> separate = run_block(&x, 44100, f, w);
    const double phase_after = x.x_phase;
    x.x_phase = 0.6;
    const std::vector<t_sample> shared = run_block(&x, 44100, f, w, true);
    ASSERT_EQ(separate.size(), shared.size());
    for (size_t i = 0; i < shared.size(); ++i)
        EXPECT_EQ(bits(shared[i]), bits(separate[i])) << i;
    EXPECT_EQ(bits(x.x_phase), bits(phase_after));
}

TEST_F(Perform, RunsTheRealEvaluatorsWithoutPosting)
{
    objtest::register_class();
    auto *inst = static_cast<t_ondavi *>(host::create({host::sym("pulse"), host::flt(440)}));
    ASSERT_NE(inst, nullptr);
    host::reset();
    const std::vector<t_sample> out =
        run_block(inst, 44100, std::vector<t_sample>(64, 440.0f), std::vector<t_sample>(64, 0.5f));
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_TRUE(std::isfinite(out[i])) << i;
        EXPECT_LE(std::fabs(out[i]), 1.2f) << i;
    }
    EXPECT_EQ(host::allocations(), 0u);
    EXPECT_TRUE(host::texts().empty());
    host::destroy(inst);
}

}  // namespace
