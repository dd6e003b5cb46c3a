// The signal routine's block path against its plain path, bit for bit, over
// whole runs of blocks: every output sample, the phase left in the record
// after every block and the Nyquist limit.  Constant and swept frequencies
// (ties of the phase increment included), silence mid-block, phases far from
// one cycle, cutoffs, maxima, sample rates, block lengths and shared buffers.
#include <algorithm>
#include <cmath>
#include <random>

#include "core_tables.h"
#include "fastpath_support.h"

namespace {

using namespace fastpath_test;

struct Scenario {
    t_wavefunc wave = ondavi_saw;
    float sr = 44100.0f;
    double phase = 0.0;
    float cutoff = 0.0f;
    unsigned int maximum = ONDAVI_MAXHARMONICS;
    std::vector<float> frequency;
    std::vector<float> width;  // 0.3 throughout when empty
    int block = 64;
    enum { separate, on_frequency, on_width } share = separate;
    bool unaligned = false;  // every buffer one float past an aligned start
};

struct Outcome {
    std::vector<float> out;
    std::vector<uint64_t> phases;  // x_phase's bits after each block
    uint32_t nyquist = 0;
};

Outcome run(const Scenario &s, t_ondavi_path path)
{
    t_ondavi x{};
    x.x_phase = s.phase;
    x.x_cutoff = s.cutoff;
    x.x_maxharmonics = s.maximum;
    x.x_wave = s.wave;
    Outcome r;
    const size_t total = s.frequency.size();
    for (size_t start = 0; start < total; start += static_cast<size_t>(s.block)) {
        const size_t length = std::min(static_cast<size_t>(s.block), total - start);
        const size_t skip = s.unaligned ? 1 : 0;
        std::vector<float> f(skip, 0.0f), w(skip, 0.0f), o(skip + length, -999.0f);
        f.insert(f.end(), s.frequency.begin() + start, s.frequency.begin() + start + length);
        if (s.width.empty())
            w.resize(skip + length, 0.3f);
        else
            w.insert(w.end(), s.width.begin() + start, s.width.begin() + start + length);
        float *const fp = f.data() + skip, *const wp = w.data() + skip;
        float *out = s.share == Scenario::on_frequency ? fp : s.share == Scenario::on_width ? wp : o.data() + skip;
        ondavi_perform_with(&x, s.sr, fp, wp, out, static_cast<int>(length), path);
        r.out.insert(r.out.end(), out, out + length);
        r.phases.push_back(std::bit_cast<uint64_t>(x.x_phase));
    }
    r.nyquist = std::bit_cast<uint32_t>(x.x_nyquist);
    return r;
}

::testing::AssertionResult same_run(const Outcome &actual, const Outcome &expected)
{
    if (auto samples = same_samples(actual.out, expected.out); !samples)
        return samples;
    for (size_t b = 0; b < expected.phases.size(); ++b)
        if (actual.phases[b] != expected.phases[b])
            return ::testing::AssertionFailure() << "x_phase differs after block " << b;
    if (actual.nyquist != expected.nyquist)
        return ::testing::AssertionFailure() << "x_nyquist differs";
    return ::testing::AssertionSuccess();
}

// Every block path that runs here against the plain path.
void expect_same(const Scenario &s, const std::string &what)
{
    const Outcome plain = run(s, t_ondavi_path::plain);
    for (t_ondavi_isa isa : isas())
        EXPECT_TRUE(same_run(run(s, path_of(isa)), plain)) << what << " " << isa_name(isa);
}

// The same, for every evaluator of the catalogue.
void expect_same_everywhere(Scenario s, const std::string &what)
{
    for (const Evaluator &e : evaluators()) {
        s.wave = e.wave;
        expect_same(s, what + " " + e.name);
    }
}

std::vector<float> constant(float f, size_t n) { return std::vector<float>(n, f); }

// A sweep from a to b, linear or exponential.
std::vector<float> sweep(float a, float b, size_t n, bool exponential)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n - 1);
        v[i] = static_cast<float>(exponential ? a * std::pow(b / a, t) : a + (b - a) * t);
    }
    return v;
}

std::string text(double v) { return std::to_string(v); }

// d = f * inv widened, half way between two points of the 2^-32 grid.
bool is_tie(float f, float sr)
{
    const double d = static_cast<double>(f * (1.0f / sr));
    const double error = d - ((d + ONDAVI_WRAPBIAS) - ONDAVI_WRAPBIAS);
    return std::fabs(error) == 0x1p-33;
}

class FastRoutine : public ondavi_test::CoreTables {};

TEST_F(FastRoutine, ConstantFrequencies)
{
    for (float f : {20.0f, 55.0f, 110.0f, 440.0f, 441.0f, 1234.0f, 4321.0f, 22049.0f, 22050.0f, 30000.0f, 1e-6f, 1e-30f,
                    1e-44f, 1e30f, 3e38f, inf_f})
        for (double phase : {0.0, 0.3, -0.25, 2.75}) {
            Scenario s;
            s.frequency = constant(f, 256);
            s.phase = phase;
            expect_same_everywhere(s, "f " + text(f) + " phase " + text(phase));
        }
}

// Below about 86 Hz at 44100 Hz many increments lie half way between two
// points of the accumulator's grid, where the addition rounds to even.
TEST_F(FastRoutine, IncrementsHalfWayBetweenGridPoints)
{
    std::vector<float> run_of_floats;
    for (float f = 55.0f; run_of_floats.size() < 96; f = std::nextafter(f, inf_f))
        run_of_floats.push_back(f);
    const auto ties =
        std::count_if(run_of_floats.begin(), run_of_floats.end(), [](float f) { return is_tie(f, 44100.0f); });
    ASSERT_GT(ties, 10);
    for (float f : run_of_floats) {
        Scenario s;
        s.frequency = constant(f, 192);
        s.phase = 0.123456789;
        s.wave = is_tie(f, 44100.0f) ? ondavi_pulse_aprox : ondavi_rsaw_aprox;
        expect_same(s, "f " + text(f));
    }
    Scenario s;
    s.frequency = run_of_floats;
    expect_same_everywhere(s, "consecutive floats");
    s.frequency = sweep(15.0f, 90.0f, 1024, false);
    expect_same_everywhere(s, "15 to 90 Hz");
}

// Long runs of varying increments below 2^-9, ties and others mixed at
// random: the rounding of each tie depends on every step before it, across
// blocks and across the 64-step words the block path takes them in.
TEST_F(FastRoutine, TiesMixedIntoVaryingIncrements)
{
    std::vector<float> tie, other;
    for (float f = 20.0f; tie.size() < 64 || other.size() < 64; f = std::nextafter(f, inf_f))
        (is_tie(f, 44100.0f) ? tie : other).push_back(f);
    std::mt19937 random(11);
    for (double share : {0.05, 0.5, 0.95}) {
        std::bernoulli_distribution pick_tie(share);
        std::uniform_int_distribution<size_t> which(0, 63);
        std::vector<float> run(2048);
        for (float &f : run)
            f = pick_tie(random) ? tie[which(random)] : other[which(random)];
        // Now and then a far smaller step (a fraction of a grid unit, or a
        // few) and one from above 86 Hz, where steps lie on the grid.
        for (size_t i = 300; i < run.size(); i += 301)
            run[i] = i % 2 ? 1e-5f : 300.0f;
        for (int block : {64, 256, 1024})
            for (double phase : {0.0, 0x1p-32, 0.5 + 0x1p-32}) {
                Scenario s;
                s.wave = ondavi_rsaw_aprox;
                s.frequency = run;
                s.block = block;
                s.phase = phase;
                expect_same(s, "share " + text(share) + " block " + std::to_string(block) + " phase " + text(phase));
            }
    }
}

TEST_F(FastRoutine, SweptFrequencies)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> any(1.0f, 30000.0f);
    std::vector<float> noise(512);
    for (float &f : noise)
        f = any(random);
    for (double phase : {0.0, 0.75}) {
        Scenario s;
        s.phase = phase;
        s.frequency = sweep(20.0f, 4321.0f, 1024, true);
        expect_same_everywhere(s, "exponential");
        s.frequency = sweep(5000.0f, 15.0f, 1024, false);
        expect_same_everywhere(s, "linear down");
        s.frequency = sweep(5000.0f, 22000.0f, 1024, false);
        expect_same_everywhere(s, "high");
        s.block = 1024;  // four stretches, each from the one before
        expect_same_everywhere(s, "high, one block");
        s.block = 64;
        s.frequency = noise;
        expect_same_everywhere(s, "noise");
    }
}

// Silent samples (0, negative, NaN) restart the phase wherever they fall.
TEST_F(FastRoutine, SilenceMidBlock)
{
    for (float quiet : {0.0f, -0.0f, -5.0f, nan_f, -inf_f})
        for (size_t at : {0u, 1u, 7u, 8u, 33u, 63u}) {
            Scenario s;
            s.frequency = sweep(100.0f, 900.0f, 192, false);
            s.frequency[at] = quiet;
            s.frequency[at + 64] = quiet;
            s.frequency[at + 65 < 192 ? at + 65 : 191] = quiet;
            expect_same_everywhere(s, "silent " + text(quiet) + " at " + text(static_cast<double>(at)));
            s.frequency = constant(441.0f, 128);
            s.frequency[at] = quiet;
            expect_same_everywhere(s, "constant, silent at " + text(static_cast<double>(at)));
        }
    Scenario s;
    s.frequency = constant(0.0f, 128);
    expect_same_everywhere(s, "all silent");
}

// Varying stretches by the way they enter the grid route: a bump whose
// first and last frequencies agree (the scan runs first) and a glide whose
// last differs from its first (the grid route runs at once, and must find
// for itself anything off its route), each smooth and with one frequency
// off the route in each block: silent, NaN, a step below 2^-9 (50 Hz), of
// exactly 1/2 or more, infinite.
TEST_F(FastRoutine, VaryingStretchesOnAndOffTheGridRoute)
{
    const float off[] = {0.0f, nan_f, 50.0f, 22050.0f, 30000.0f, inf_f};
    for (bool bump : {false, true})
        for (int which = -1; which < static_cast<int>(std::size(off)); ++which) {
            Scenario s;
            s.frequency.resize(128);
            for (size_t i = 0; i < s.frequency.size(); ++i) {
                const double t = static_cast<double>(i % 64) / 63.0;
                s.frequency[i] = static_cast<float>(440.0 + 30.0 * (bump ? std::sin(3.141592653589793 * t) : t));
            }
            if (which >= 0)
                s.frequency[33] = s.frequency[64 + 62] = off[which];
            expect_same_everywhere(s, std::string(bump ? "bump" : "glide") + " off " +
                                          (which < 0 ? std::string("none") : text(off[which])));
        }
}

// A phase set far from one cycle ("ft1" takes any value), some so far that
// the accumulator leaves the grid part way through the block.
TEST_F(FastRoutine, PhasesFarFromOneCycle)
{
    for (double phase :
         {524287.9, 524287.99999, -524288.0, -524288.5, 1e10, -1e10, 1e300, -0.0, std::nan(""), HUGE_VAL, -HUGE_VAL})
        for (bool swept : {false, true}) {
            Scenario s;
            s.phase = phase;
            s.frequency = swept ? sweep(4000.0f, 20000.0f, 128, false) : constant(12345.0f, 128);
            expect_same_everywhere(s, "phase " + text(phase));
        }
}

TEST_F(FastRoutine, CutoffsMaximaAndSampleRates)
{
    Scenario s;
    s.frequency = sweep(30.0f, 3000.0f, 128, true);
    for (float cutoff : {10000.0f, -5.0f, -1.0f, 1e-3f, 1e9f, nan_f}) {
        s.cutoff = cutoff;
        expect_same_everywhere(s, "cutoff " + text(cutoff));
    }
    s.cutoff = 0.0f;
    for (unsigned int maximum : {0u, 1u, 20u, 1107u, 1130u, 4294967295u}) {
        s.maximum = maximum;
        expect_same_everywhere(s, "max " + text(maximum));
    }
    s.maximum = ONDAVI_MAXHARMONICS;
    for (float sr : {48000.0f, 96000.0f, 8000.0f, 1.0f, 0.0f, -44100.0f}) {
        s.sr = sr;
        expect_same_everywhere(s, "sr " + text(sr));
    }
}

// A frequency far below 1 Hz with a large maximum: thousands of direct terms.
TEST_F(FastRoutine, CountsFarAboveTheBanks)
{
    Scenario s;
    s.frequency = constant(1e-3f, 24);
    s.frequency[5] = 2e-3f;
    s.maximum = 3000;
    expect_same_everywhere(s, "max 3000");
}

TEST_F(FastRoutine, BlockLengths)
{
    std::vector<int> lengths;
    for (int n = 1; n <= 70; ++n)
        lengths.push_back(n);
    for (int n : {127, 128, 255, 256, 257, 511, 1000, 4096})
        lengths.push_back(n);
    for (t_wavefunc wave : {ondavi_saw, ondavi_pulse, ondavi_triangle_aprox, ondavi_pulse_aprox})
        for (int n : lengths) {
            Scenario s;
            s.wave = wave;
            s.block = n;
            s.frequency = constant(1234.0f, static_cast<size_t>(2 * n));
            expect_same(s, "constant, block " + text(n));
            s.frequency = sweep(20.0f, 4321.0f, static_cast<size_t>(2 * n + 1), true);
            expect_same(s, "swept, block " + text(n));
        }
}

TEST_F(FastRoutine, OutputSharingAnInputBuffer)
{
    std::vector<float> widths = awkward_widths();
    widths.resize(256, 0.4f);
    for (auto share : {Scenario::on_frequency, Scenario::on_width}) {
        Scenario s;
        s.share = share;
        s.width = widths;
        s.frequency = constant(110.0f, 256);
        expect_same_everywhere(s, "constant, shared");
        s.frequency = sweep(50.0f, 8000.0f, 256, true);
        s.frequency[70] = 0.0f;
        expect_same_everywhere(s, "swept, shared");
    }
}

// Buffers that start anywhere (here one float past an aligned start).
TEST_F(FastRoutine, UnalignedBuffers)
{
    Scenario s;
    s.unaligned = true;
    s.width = awkward_widths();
    s.width.resize(128, 0.25f);
    s.frequency = constant(4321.0f, 128);
    expect_same_everywhere(s, "constant, unaligned");
    s.frequency = sweep(100.0f, 9000.0f, 128, true);
    expect_same_everywhere(s, "swept, unaligned");
}

// The chain entry that "dsp" adds runs the block path of this processor.
TEST_F(FastRoutine, ChainEntryMatchesThePlainPath)
{
    Scenario s;
    s.wave = ondavi_pulse;
    s.width = awkward_widths();
    s.frequency = sweep(20.0f, 2000.0f, 64, true);
    const Outcome plain = run(s, t_ondavi_path::plain);

    t_ondavi x{};
    x.x_maxharmonics = s.maximum;
    x.x_wave = s.wave;
    std::vector<float> f = s.frequency, w = s.width, o(64);
    t_signal in{};
    in.s_n = 64;
    in.s_sr = s.sr;
    in.s_vec = f.data();
    std::vector<t_int> words{0,
                             reinterpret_cast<t_int>(&x),
                             reinterpret_cast<t_int>(f.data()),
                             reinterpret_cast<t_int>(w.data()),
                             reinterpret_cast<t_int>(o.data()),
                             64,
                             reinterpret_cast<t_int>(&in)};
    EXPECT_EQ(ondavi_perform(words.data()), words.data() + 7);
    EXPECT_TRUE(same_samples(o, plain.out));
    EXPECT_EQ(std::bit_cast<uint64_t>(x.x_phase), plain.phases[0]);
}

}  // namespace
