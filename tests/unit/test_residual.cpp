// The sync and phase-modulation modes ([ondavi~ -sync ...], [ondavi~ -pm
// ...]): their inlets; a synced wave against the ideal band-limited one,
// which also fixes the latency; phase modulation, the width and a negative
// frequency against renders they must equal; messages; inputs no patch
// should send; the shortcuts and the AVX2 and AVX-512 builds against the
// plain engine; and the recorded bits of a few renders, the same on every
// platform.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "digest.h"
#include "object_support.h"
#include "residual_support.h"

namespace {

using restest::Inputs;
using restest::t_signalof;

constexpr float rate = 44100.0f;
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

class Residual : public objtest::TablesHeld {
protected:
    // An instance from the words of its box, e.g. {"-sync", "saw", "220"}.
    static t_ondavi *box(std::vector<std::string> words)
    {
        std::vector<t_atom> args;
        for (const std::string &w : words) {
            char *end = nullptr;
            const float v = std::strtof(w.c_str(), &end);
            args.push_back(*end == '\0' ? host::flt(v) : host::sym(w.c_str()));
        }
        return make(args);
    }
};

t_signalof constant(float v)
{
    return [v](int) { return v; };
}

// One voice through the engine alone, as a flagged instance would run it,
// in blocks of n (the whole blocks of the inputs): the frequency, width and
// master from f, w and m, the offset from p where there is one.  What it
// plays.
std::vector<float> engine_render(unsigned entry, int n, const std::vector<float> &f, const std::vector<float> &w,
                                 const std::vector<float> &m, const std::vector<float> *p, t_ondavi_isa isa,
                                 bool plain = false)
{
    const int length = static_cast<int>(f.size());
    t_ondavi_residualvoice voice = ondavi_residual_start();
    std::vector<float> acc(ondavi_residual_accsize(n)), out(f.size());
    double phase = 0.0;
    double *phases[1] = {&phase};
    for (int start = 0; start + n <= length; start += n) {
        t_ondavi_residualblock<float> b{};
        b.voices = 1;
        b.n = n;
        b.inv = 1.0f / rate;
        b.shape = static_cast<int>(entry);
        b.frequency = &f[start];
        b.width = &w[start];
        b.master = &m[start];
        b.offset = p ? &(*p)[start] : nullptr;
        b.out = &out[start];
        b.phase = phases;
        b.voice = &voice;
        b.acc = acc.data();
        b.plain = plain;
        ondavi_residual_block(b, isa);
    }
    return out;
}

// ---------------------------------------------------------------- inlets

// Each flag adds one signal inlet after the three, sync before the offset,
// and the modes' own routine; without flags nothing changes.
TEST_F(Residual, FlagsAddTheirInletsInOrder)
{
    struct Case {
        std::vector<std::string> words;
        size_t inlets;  // created by the object: the phase's and the signals' after the first
        bool sync, pm;
    };
    const Case cases[] = {
        {{"saw", "220"}, 2, false, false},
        {{"-sync", "saw", "220"}, 3, true, false},
        {{"-pm", "saw", "220"}, 3, false, true},
        {{"-sync", "-pm", "saw"}, 4, true, true},
        {{"-pm", "-sync", "-pm", "square"}, 4, true, true},
    };
    for (const Case &c : cases) {
        host::reset();
        t_ondavi *x = box(c.words);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(host::inlets(), c.inlets) << c.words[0];
        EXPECT_EQ(x->x_flags.sync, c.sync);
        EXPECT_EQ(x->x_flags.pm, c.pm);
        restest::Chain chain(x, 64);
        EXPECT_EQ(chain.entry().routine, c.sync || c.pm ? ondavi_perform_residual : ondavi_perform);
        host::destroy(x);
    }
}

// ---------------------------------------------------------------- fidelity

// A synced wave, master periods of whole samples so that the render is
// periodic, the wrap between samples: below 0.75 of the Nyquist limit its
// harmonics are the ideal's (the Fourier series of one master period of
// the naive synced wave), 32 samples late, to within -90 dB of error energy.
TEST_F(Residual, ASyncedWaveIsTheIdealThirtyTwoSamplesLate)
{
    struct Case {
        const char *wave;
        int period;  // master period in samples: 441, 110.25, 1225 Hz
        double ratio;
    };
    const Case cases[] = {{"saw", 100, 2.37},      {"saw", 400, 7.13},  {"square", 36, 2.37},
                          {"triangle", 100, 7.13}, {"pulse", 100, 3.9}, {"sawtriangle", 36, 1.5}};
    for (const Case &c : cases) {
        t_ondavi *x = box({"-sync", c.wave});
        const double shift = 0.37;
        const float f = static_cast<float>(c.ratio * rate / c.period);
        const Inputs in{constant(f), constant(0.3f), restest::phasor(c.period, shift)};
        const int length = 64 * ((4096 + 4 * c.period) / 64 + 1);
        restest::Chain chain(x, 64);
        const std::vector<float> out = chain.render(in, length);
        const double increment = static_cast<double>(f * (1.0f / rate));
        const int top = static_cast<int>(0.75 * c.period / 2);
        const auto ideal = restest::synced_ideal(ondavi_findwave(gensym(c.wave))->naive, c.period, increment, 0.3, top);
        const double db = restest::error_db(out, length - 4 * c.period, 4, c.period, ideal, top, 32.0, shift);
        EXPECT_LT(db, -90.0) << c.wave << " master period " << c.period << " ratio " << c.ratio;
        host::destroy(x);
    }
}

// ---------------------------------------------------------------- equalities

// Renders that must agree: an offset that only shifts the phase equals the
// phase set by "ft1"; a saw run backwards is the rising one read from the
// other end, that is the falling saw; a pulse of width 0.5 is the square
// half a cycle on.  (Equal to rounding, not to the bit: the phases are
// summed another way.)
TEST_F(Residual, RendersThatMustAgree)
{
    const int length = 4096;
    auto render = [&](std::vector<std::string> words, const Inputs &in, float phase = 0.0f) {
        t_ondavi *x = box(words);
        ondavi_ft1(x, phase);
        restest::Chain chain(x, 64);
        std::vector<float> out = chain.render(in, length);
        host::destroy(x);
        return out;
    };
    auto close = [](const std::vector<float> &a, const std::vector<float> &b, const char *what) {
        double worst = 0.0;
        for (size_t i = 64; i < a.size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - b[i]));
        EXPECT_LT(worst, 1e-4) << what;
    };
    close(render({"-pm", "saw"}, {constant(330.0f), constant(0.3f), nullptr, constant(0.25f)}),
          render({"-pm", "saw"}, {constant(330.0f)}, 0.25f), "offset 0.25 against phase 0.25");
    close(render({"-pm", "saw"}, {constant(-441.0f)}), render({"-pm", "rsaw"}, {constant(441.0f)}),
          "saw at -441 Hz against rsaw at 441 Hz");
    close(render({"-sync", "pulse"}, {constant(500.0f), constant(0.5f), constant(0.0f)}),
          render({"-sync", "square"}, {constant(500.0f), constant(0.3f), constant(0.0f)}, 0.5f),
          "pulse of width 0.5 against the square half a cycle on");
}

// A frequency of 0 holds the phase (the wave holds its value); an offset
// of a whole number of cycles changes nothing.
TEST_F(Residual, NoFrequencyHoldsAndWholeCyclesChangeNothing)
{
    t_ondavi *x = box({"-pm", "triangle"});
    ondavi_ft1(x, 0.125f);
    restest::Chain chain(x, 64);
    const std::vector<float> out = chain.render({constant(0.0f), constant(0.3f), nullptr, constant(3.0f)}, 1024);
    for (size_t i = 128; i < out.size(); ++i)
        ASSERT_NEAR(out[i], 0.5f, 1e-6f) << "sample " << i;
    host::destroy(x);
}

// ---------------------------------------------------------------- messages

// "ft1" sets the phase of the next block's first sample and the modes keep
// the phase a block leaves in [0, 1); "cutoff", "max" and "approximate"
// have no meaning here (the band is the kernel's) and change no bit; "type"
// changes the waveform.
TEST_F(Residual, Messages)
{
    const Inputs in{[](int i) { return 200.0f + static_cast<float>(i % 700); }, constant(0.3f),
                    restest::phasor(157.3, 0.0)};
    auto render = [&](const std::function<void(t_ondavi *, int)> &between) {
        t_ondavi *x = box({"-sync", "square", "0"});
        restest::Chain chain(x, 64);
        std::vector<float> out = chain.render(in, 2048, [&](int b) { between(x, b); });
        EXPECT_GE(x->x_phase, 0.0);
        EXPECT_LT(x->x_phase, 1.0);
        host::destroy(x);
        return out;
    };
    const std::vector<float> plain = render([](t_ondavi *, int) {});
    const std::vector<float> settings = render([](t_ondavi *x, int b) {
        if (b == 3) {
            ondavi_cutoff(x, 3000.0f);
            ondavi_max(x, 5.0f);
            ondavi_approximate(x, 1.0f);
        }
    });
    EXPECT_EQ(std::memcmp(plain.data(), settings.data(), plain.size() * sizeof(float)), 0);
    const std::vector<float> typed = render([](t_ondavi *x, int b) {
        if (b == 10)
            ondavi_type(x, gensym("triangle"));
    });
    // The same up to the change (and its residual's lead of 32 samples),
    // a triangle after it: never above 1 by more than its ringing.
    EXPECT_EQ(std::memcmp(plain.data(), typed.data(), (640 - 32) * sizeof(float)), 0);
    EXPECT_NE(std::memcmp(plain.data() + 700, typed.data() + 700, 100 * sizeof(float)), 0);
    t_ondavi *x = box({"-sync", "saw"});
    ondavi_ft1(x, 2.75f);
    restest::Chain chain(x, 64);
    chain.block(in, 0);
    EXPECT_GE(x->x_phase, 0.0);
    EXPECT_LT(x->x_phase, 1.0);
    host::destroy(x);
}

// ---------------------------------------------------------------- wild inputs

// Masters that never wrap, wrap every sample, jump, are NaN or infinite;
// offsets huge, NaN or infinite; frequencies 0, negative, NaN, infinite or
// beyond any rate; widths the same: every sample stays finite and within
// what the shape and the residuals can reach (the sanitizer build watches
// every read).
TEST_F(Residual, WildInputsGiveBoundedSamples)
{
    const auto alternate = [](float a, float b) { return [a, b](int i) { return i % 2 ? b : a; }; };
    struct Case {
        const char *what;
        Inputs in;
    };
    const t_signalof some = [](int i) { return 100.0f + 37.0f * static_cast<float>(i % 97); };
    const Case cases[] = {
        {"master still", {some, constant(0.3f), constant(0.4f), constant(0.0f)}},
        {"master wraps every sample", {some, constant(0.3f), alternate(0.9f, 0.1f), constant(0.0f)}},
        {"master jumps",
         {some, constant(0.3f), [](int i) { return static_cast<float>((i * 7919) % 1000) / 999.0f; }, constant(0.0f)}},
        {"master outside a cycle", {some, constant(0.3f), alternate(5.0f, -3.0f), constant(0.0f)}},
        {"master NaN and infinite",
         {some, constant(0.3f), [](int i) { return i % 3 ? (i % 2 ? nan_f : inf_f) : 0.2f; }, constant(0.0f)}},
        {"master huge", {some, constant(0.3f), alternate(3e38f, -3e38f), constant(0.0f)}},
        {"offset huge", {some, constant(0.3f), constant(0.0f), alternate(1e9f, -3e38f)}},
        {"offset NaN and infinite", {some, constant(0.3f), constant(0.0f), alternate(nan_f, -inf_f)}},
        {"offset jumps",
         {some, constant(0.3f), constant(0.0f), [](int i) { return static_cast<float>(i % 13) * 0.77f; }}},
        {"frequency 0 and negative",
         {alternate(0.0f, -880.0f), constant(0.3f), restest::phasor(77.0, 0.0), constant(0.0f)}},
        {"frequency NaN and infinite",
         {alternate(nan_f, inf_f), constant(0.3f), restest::phasor(77.0, 0.0), constant(0.0f)}},
        {"frequency huge", {alternate(3e38f, -1e30f), constant(0.3f), restest::phasor(77.0, 0.0), constant(0.0f)}},
        {"frequency above the rate", {constant(30000.0f), constant(0.3f), restest::phasor(7.0, 0.0), constant(0.0f)}},
        {"width NaN, infinite, outside", {some, alternate(nan_f, -inf_f), restest::phasor(77.0, 0.0), constant(0.0f)}},
        {"width jumps",
         {some, [](int i) { return static_cast<float>(i % 5) - 1.5f; }, restest::phasor(77.0, 0.0), constant(0.0f)}},
    };
    for (const t_ondavi_wave &wave : ondavi_catalogue)
        for (const Case &c : cases) {
            t_ondavi *x = box({"-sync", "-pm", wave.name});
            restest::Chain chain(x, 64);
            const std::vector<float> out = chain.render(c.in, 1024);
            // The shapes span -1 to 1 and ring by a fifth beyond; the pulse's
            // offset 2 width - 1 reaches 4 for the widths here (-1.5 to 2.5),
            // and its edges add 2 and their ringing: 10 is out of reach.
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_TRUE(std::isfinite(out[i]) && std::fabs(out[i]) < 10.0f)
                    << wave.name << ", " << c.what << ": sample " << i << " is " << out[i];
            EXPECT_GE(x->x_phase, 0.0);
            EXPECT_LT(x->x_phase, 1.0);
            host::destroy(x);
        }
}

// No memory for the voices' state at DSP set-up: an error, silence, and
// nothing held.
TEST_F(Residual, NoMemoryAtSetUpGivesSilence)
{
    t_ondavi *x = box({"-sync", "saw", "440"});
    const size_t held = host::bytes_outstanding();
    host::clear_lines();
    host::fail_allocation(1);
    t_sample f[64], w[64], m[64], out[64];
    std::fill(out, out + 64, 1.0f);
    t_signal s[4]{};
    t_sample *vec[4] = {f, w, m, out};
    t_signal *sp[4];
    for (int k = 0; k < 4; ++k) {
        s[k].s_n = 64;
        s[k].s_sr = rate;
        s[k].s_vec = vec[k];
        sp[k] = &s[k];
    }
    host::clear_dsp();
    ondavi_dsp(x, sp);
    host::fail_allocation(0);
    ASSERT_EQ(host::texts().size(), 1u);
    EXPECT_EQ(host::texts()[0], "error: ondavi~: no memory for 1 voices");
    EXPECT_EQ(host::bytes_outstanding(), held);
    host::destroy(x);
}

// No memory for the residual tables: the first flagged creation reports it
// and creates nothing, whether the other tables were there already (they
// stay) or were built for it (they go again); every byte comes back, and
// the next creation with memory works.
TEST(ResidualMemory, AFailedResidualBuildFailsTheCreationCleanly)
{
    objtest::register_class();
    const std::vector<t_atom> flagged{host::sym("-sync"), host::sym("saw")};
    // The allocations of a first flagged creation: the tables', then the
    // residuals' five (two tables and the build's three scratch arrays).
    host::reset();
    void *probe = host::create(flagged);
    ASSERT_NE(probe, nullptr);
    const size_t all = host::allocations();
    host::destroy(probe);
    for (bool others_there : {false, true})
        for (size_t k = all - 4; k <= all; ++k) {
            void *keeper = others_there ? host::create({host::sym("saw")}) : nullptr;
            const size_t held = host::bytes_outstanding();
            host::reset();
            host::fail_allocation(others_there ? k - (all - 5) : k);
            void *x = host::create(flagged);
            host::fail_allocation(0);
            EXPECT_EQ(x, nullptr) << "allocation " << k;
            const std::vector<std::string> texts = host::texts();
            EXPECT_NE(std::find(texts.begin(), texts.end(),
                                "error: ondavi~: out of memory, could not create the look up tables"),
                      texts.end())
                << "allocation " << k;
            EXPECT_EQ(host::bytes_outstanding(), held) << "allocation " << k;
            EXPECT_EQ(ondavi_count, others_there ? 1 : 0);
            host::destroy(keeper);
        }
    EXPECT_EQ(host::bytes_outstanding(), 0u);
    void *x = host::create(flagged);
    EXPECT_NE(x, nullptr);
    host::destroy(x);
    EXPECT_EQ(host::bytes_outstanding(), 0u);
}

// ---------------------------------------------------------------- builds

// The shortcuts for a straight path and the AVX2 and AVX-512 builds of the
// engine give the bits of the plain portable engine (every event through the
// one general routine), for every waveform, with and without the offset
// inlet: with everything moving at once, and with the offset and the width
// held (where the shortcuts serve).
TEST_F(Residual, EveryBuildAndShortcutGivesThePlainBits)
{
    struct Build {
        const char *name;
        t_ondavi_isa isa;
        bool plain;
        bool here;
    };
    const Build builds[] = {{"plain", t_ondavi_isa::baseline, true, true},
                            {"portable", t_ondavi_isa::baseline, false, true},
                            {"AVX2", t_ondavi_isa::avx2, false, ondavi_cpu_has_avx2()},
                            {"AVX-512", t_ondavi_isa::avx512, false, ondavi_cpu_has_avx512()}};
    // The engine alone, as a flagged instance would have it.
    ASSERT_TRUE(ondavi_needresiduals());
    const int n = 64, length = 4096;
    std::vector<float> f(length), w(length), m(length), p(length);
    auto render = [&](unsigned entry, const Build &build, bool offset) {
        return engine_render(entry, n, f, w, m, offset ? &p : nullptr, build.isa, build.plain);
    };
    for (bool held : {false, true}) {
        for (int i = 0; i < length; ++i) {
            f[i] = 300.0f + 250.0f * static_cast<float>(std::sin(i * 0.003)) - (i > 3000 ? 900.0f : 0.0f);
            w[i] = held ? 0.3f : 0.5f + 0.45f * static_cast<float>(std::sin(i * 0.011));
            m[i] = static_cast<float>(std::fmod(i / 91.7, 1.0));
            p[i] = held ? 0.125f : 0.2f * static_cast<float>(std::sin(i * 0.02));
        }
        for (unsigned entry = 0; entry < ONDAVI_NWAVES; ++entry)
            for (bool offset : {false, true}) {
                const std::vector<float> plain = render(entry, builds[0], offset);
                for (const Build &build : builds) {
                    if (!build.here)
                        continue;
                    const std::vector<float> out = render(entry, build, offset);
                    EXPECT_EQ(std::memcmp(plain.data(), out.data(), length * sizeof(float)), 0)
                        << ondavi_catalogue[entry].name << (held ? ", held" : ", moving") << (offset ? ", offset" : "")
                        << ": " << build.name;
                }
            }
    }
}

// Falls at every place in a block, in blocks of every length that the
// accumulator splits another way (groups of four and the samples after
// them): falls on consecutive samples, two in one group, in the last
// samples, and a stretch of master samples that are not finite; then every
// waveform's points and marks with the offset moving (in a stretch far
// beyond the bias split's range) and the width moving.  Each build's bits
// as recorded.
TEST_F(Residual, FallsAnywhereInABlockHaveTheRecordedBits)
{
    ASSERT_TRUE(ondavi_needresiduals());
    const int length = 2048;
    std::vector<float> f(length), w(length), m(length), p(length);
    double phase = 0.0;
    for (int i = 0; i < length; ++i) {
        f[i] = 1500.0f + 1000.0f * static_cast<float>(std::sin(i * 0.01));
        w[i] = 0.5f + 0.4f * static_cast<float>(std::sin(i * 0.013));
        // Periods from 1.5 samples to about 60, and an odd stretch.
        const double period = 31.0 + 29.5 * std::sin(i * 0.007);
        phase = std::fmod(phase + 1.0 / period, 1.0);
        m[i] = static_cast<float>(phase);
        if (i >= 1000 && i < 1040)
            m[i] = i % 7 == 0 ? nan_f : i % 11 == 0 ? -inf_f : m[i];
        p[i] = 0.3f * static_cast<float>(std::sin(i * 0.02)) + (i >= 1500 && i < 1600 ? 3e5f : 0.0f);
    }
    const auto digest = [&](uint64_t h, unsigned entry, bool offset, int n, t_ondavi_isa isa) {
        const std::vector<float> out = engine_render(entry, n, f, w, m, offset ? &p : nullptr, isa);
        return ondavi_test_digest_more(h, out.data(), out.size() * sizeof(float));
    };
    const bool print = std::getenv("ONDAVI_GOLDEN_PRINT") != nullptr;
    for (const t_ondavi_isa isa : {t_ondavi_isa::baseline, t_ondavi_isa::avx2, t_ondavi_isa::avx512}) {
        uint64_t falls = ondavi_test_digest_start;
        for (const int n : {1, 3, 4, 6, 64, 67, 256, 259})
            falls = digest(falls, 0, false, n, isa);
        uint64_t marks = ondavi_test_digest_start;
        for (unsigned entry = 0; entry < ONDAVI_NWAVES; ++entry)
            for (const int n : {3, 64, 67})
                marks = digest(marks, entry, true, n, isa);
        if (print)
            std::printf("falls 0x%016llxu, marks 0x%016llxu\n", static_cast<unsigned long long>(falls),
                        static_cast<unsigned long long>(marks));
        EXPECT_EQ(falls, 0xfccb3d0249564010u) << static_cast<int>(isa);
        EXPECT_EQ(marks, 0xeda0fe0060c6e052u) << static_cast<int>(isa);
    }
}

// The residual tables have the bits recorded on x86-64 Linux: built from
// +, -, *, /, sqrt and the project's own sine, the same everywhere.
TEST_F(Residual, TheTablesHaveTheRecordedBits)
{
    ASSERT_TRUE(ondavi_needresiduals());
    const size_t bytes = ONDAVI_RESIDUAL_POINTS * sizeof(float);
    const uint64_t step = ondavi_test_digest(ondavi_step_residual, bytes);
    const uint64_t ramp = ondavi_test_digest(ondavi_ramp_residual, bytes);
    if (std::getenv("ONDAVI_GOLDEN_PRINT"))
        std::printf("residual tables: step 0x%016llx, ramp 0x%016llx\n", static_cast<unsigned long long>(step),
                    static_cast<unsigned long long>(ramp));
    EXPECT_EQ(step, 0xb70a9680cf3e6a2eu) << "the step residual differs";
    EXPECT_EQ(ramp, 0xaa76dac19f3819efu) << "the ramp residual differs";
    // A step rises by 1 across the kernel; half way at its centre.
    EXPECT_FLOAT_EQ(ondavi_step_residual[ONDAVI_RESIDUAL_HALF], -0.5f);
}

// The recorded bits of a few renders through the object, as x86-64 Linux
// plays them; every platform's unit tests must give the same.  After a
// deliberate change of the output, ONDAVI_GOLDEN_PRINT=1 prints them anew.
TEST_F(Residual, RendersHaveTheRecordedBits)
{
    struct Render {
        const char *name;
        std::vector<std::string> words;
        Inputs in;
    };
    const t_signalof sweep = [](int i) { return static_cast<float>(60.0 * std::pow(100.0, i / 8192.0)); };
    const t_signalof ratio = [](int i) { return static_cast<float>(220.0 * (1.0 + 6.0 * i / 8192.0)); };
    const Render renders[] = {
        {"sync saw, ratio sweep", {"-sync", "saw"}, {ratio, constant(0.3f), restest::phasor(200.4, 0.0)}},
        {"sync pulse, moving width",
         {"-sync", "pulse"},
         {ratio, [](int i) { return 0.5f + 0.4f * static_cast<float>(std::sin(i * 0.01)); },
          restest::phasor(123.7, 0.0)}},
        {"pm triangle, sine offset",
         {"-pm", "triangle"},
         {sweep, constant(0.3f), nullptr, [](int i) { return 0.25f * static_cast<float>(std::sin(i * 0.05)); }}},
        {"sync and pm sawtriangle, backwards",
         {"-sync", "-pm", "sawtriangle"},
         {[](int i) { return -300.0f + static_cast<float>(i % 1000); }, constant(0.3f), restest::phasor(77.7, 0.0),
          [](int i) { return static_cast<float>(i) * 1e-4f; }}},
    };
    const std::pair<const char *, uint64_t> expected[] = {
        {"sync saw, ratio sweep", 0xd5d6a565a65a4586u},
        {"sync pulse, moving width", 0xa48578126f7122ddu},
        {"pm triangle, sine offset", 0x92cfb37a5d395b89u},
        {"sync and pm sawtriangle, backwards", 0x10c0936e51ccecb7u},
    };
    const bool print = std::getenv("ONDAVI_GOLDEN_PRINT") != nullptr;
    for (const Render &r : renders) {
        t_ondavi *x = box(r.words);
        restest::Chain chain(x, 64);
        const std::vector<float> out = chain.render(r.in, 8192);
        const uint64_t h = ondavi_test_digest(out.data(), out.size() * sizeof(float));
        if (print)
            std::printf("        {\"%s\", 0x%016llxu},\n", r.name, static_cast<unsigned long long>(h));
        uint64_t want = 0;
        for (const auto &[name, digest] : expected)
            if (std::string(name) == r.name)
                want = digest;
        EXPECT_EQ(h, want) << r.name;
        host::destroy(x);
    }
}

// ---------------------------------------------------------------- voices

// The same in a host with multichannel signals (the double playing Pd 0.55).
class ResidualVoices : public Residual {
protected:
    static void SetUpTestSuite()
    {
        host::set_version(0, 55, 2);
        Residual::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        Residual::TearDownTestSuite();
        host::set_version(0, 53, 1);
        objtest::register_class();
        host::clear_signals();
    }

    // One DSP set-up with these inputs (channels of n samples end to end,
    // `channels` each), and blocks of them: the outlet's channels.
    struct Chain54 {
        host::DspEntry entry;
        t_signal *out;
    };
    static Chain54 set_up(t_ondavi *x, int n, std::vector<std::vector<t_sample>> &inputs,
                          const std::vector<int> &channels)
    {
        std::vector<t_signal *> sp;
        for (size_t k = 0; k < inputs.size(); ++k)
            sp.push_back(host::signal54(n, channels[k], rate, inputs[k].data()));
        sp.push_back(host::signal54(n, 0, rate, nullptr));
        host::clear_dsp();
        ondavi_dsp(x, sp.data());
        return {host::dsp_entries().empty() ? host::DspEntry{} : host::dsp_entries().front(), sp.back()};
    }
    // The start of Pd 0.54's signal record.
    struct Signal54View {
        int s_length;
        t_sample *s_vec;
    };
    static const t_sample *samples(const t_signal *s) { return reinterpret_cast<const Signal54View *>(s)->s_vec; }
};

// Every voice plays what a single-channel instance fed that voice's
// signals plays; the master and the offset take one channel for every
// voice or one each.
TEST_F(ResidualVoices, EveryVoiceIsASingleInstance)
{
    const int n = 64;
    for (const char *wave : {"saw", "pulse"})
        for (const std::vector<std::string> &flags : {std::vector<std::string>{"-sync"}, {"-pm"}, {"-sync", "-pm"}})
            for (int voices : {2, 5})
                for (int shared : {0, 1}) {
                    std::vector<std::string> words = flags;
                    words.push_back(wave);
                    const int extra = shared ? 1 : voices;
                    // Voice k's signals: frequency, width, then the flags'.
                    auto signal = [&](int input, int k, int i) -> float {
                        switch (input) {
                        case 0:
                            return 97.0f * static_cast<float>(k + 1) + static_cast<float>(i % 50);
                        case 1:
                            return 0.2f + 0.1f * static_cast<float>(k) + 0.001f * static_cast<float>(i % 300);
                        default:
                            if (flags[static_cast<size_t>(input - 2)] == "-sync")
                                return static_cast<float>(std::fmod((i + 0.3 * k) / (61.0 + 10.0 * k), 1.0));
                            return 0.1f * static_cast<float>(std::sin(i * 0.03 + k));
                        }
                    };
                    t_ondavi *x = box(words);
                    std::vector<t_ondavi *> singles;
                    for (int k = 0; k < voices; ++k)
                        singles.push_back(box(words));
                    const int inputs = 2 + static_cast<int>(flags.size());
                    std::vector<int> channels{voices, 1};
                    for (size_t f = 0; f < flags.size(); ++f)
                        channels.push_back(extra);
                    std::vector<std::vector<t_sample>> all(static_cast<size_t>(inputs));
                    for (int input = 0; input < inputs; ++input)
                        all[static_cast<size_t>(input)].resize(
                            static_cast<size_t>(channels[static_cast<size_t>(input)] * n));
                    std::vector<std::vector<std::vector<t_sample>>> own(
                        static_cast<size_t>(voices),
                        std::vector<std::vector<t_sample>>(static_cast<size_t>(inputs),
                                                           std::vector<t_sample>(static_cast<size_t>(n))));
                    const Chain54 chain = set_up(x, n, all, channels);
                    std::vector<Chain54> chains;
                    for (int k = 0; k < voices; ++k)
                        chains.push_back(set_up(singles[static_cast<size_t>(k)], n, own[static_cast<size_t>(k)],
                                                std::vector<int>(static_cast<size_t>(inputs), 1)));
                    for (int b = 0; b < 4; ++b) {
                        for (int input = 0; input < inputs; ++input)
                            for (int c = 0; c < channels[static_cast<size_t>(input)]; ++c)
                                for (int i = 0; i < n; ++i)
                                    all[static_cast<size_t>(input)][static_cast<size_t>(c * n + i)] =
                                        signal(input, c, b * n + i);
                        for (int k = 0; k < voices; ++k)
                            for (int input = 0; input < inputs; ++input) {
                                const int c = channels[static_cast<size_t>(input)] == 1 ? 0 : k;
                                for (int i = 0; i < n; ++i)
                                    own[static_cast<size_t>(k)][static_cast<size_t>(input)][static_cast<size_t>(i)] =
                                        signal(input, c, b * n + i);
                            }
                        ASSERT_EQ(host::run(chain.entry), 6);
                        for (int k = 0; k < voices; ++k) {
                            ASSERT_EQ(host::run(chains[static_cast<size_t>(k)].entry), 6);
                            ASSERT_EQ(std::memcmp(samples(chain.out) + k * n,
                                                  samples(chains[static_cast<size_t>(k)].out), n * sizeof(t_sample)),
                                      0)
                                << wave << " " << words[0] << " voice " << k << " of " << voices << ", shared "
                                << shared << ", block " << b;
                        }
                    }
                    for (t_ondavi *s : singles)
                        host::destroy(s);
                    host::destroy(x);
                }
}

// A master or offset of neither 1 channel nor the frequency's: an error and
// silence on every channel.
TEST_F(ResidualVoices, AnotherChannelCountIsAnErrorAndSilence)
{
    const int n = 64;
    t_ondavi *x = box({"-sync", "-pm", "saw"});
    std::vector<std::vector<t_sample>> in{std::vector<t_sample>(3 * n, 220.0f), std::vector<t_sample>(n, 0.5f),
                                          std::vector<t_sample>(2 * n, 0.5f), std::vector<t_sample>(n, 0.0f)};
    host::clear_lines();
    const Chain54 chain = set_up(x, n, in, {3, 1, 2, 1});
    ASSERT_EQ(host::texts().size(), 1u);
    EXPECT_EQ(host::texts()[0],
              "error: ondavi~: the frequency has 3 channels: give the width, sync and phase inlets 1 channel or 3");
    host::run(chain.entry);
    for (int i = 0; i < 3 * n; ++i)
        ASSERT_EQ(samples(chain.out)[i], 0.0f);
    host::destroy(x);
}

}  // namespace
