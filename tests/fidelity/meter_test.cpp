// The fidelity meter measured against signals whose content is known exactly:
// band-limited harmonic sums synthesised in double precision, with and
// without a component of known level added.  If the meter cannot see a
// -100 dB alias here, or invents one, its figures for the object mean nothing.
#include "meter.h"
#include "series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace fidelity {
namespace {

constexpr double kRate = 44100;

// Harmonics of `hz` below the Nyquist limit.
unsigned below_nyquist(double hz) { return static_cast<unsigned>(std::ceil(kRate / 2 / hz)) - 1; }

void add_sine(std::vector<double> &x, double hz, double amplitude)
{
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double cycles = hz / kRate * static_cast<double>(i);
        x[i] += amplitude * std::sin(2 * std::numbers::pi * (cycles - std::floor(cycles)));
    }
}

double wanted_energy(std::string_view wave, unsigned n)
{
    double e = 0;
    for (unsigned k = 1; k <= n; ++k)
        e += series_amplitude(wave, k) * series_amplitude(wave, k) / 2;
    return e;
}

TEST(FidelityMeter, WindowIsTheSevenTermBlackmanHarris)
{
    const auto w = blackman_harris7(1000);
    EXPECT_NEAR(w[500], 1.0, 1e-13);  // the coefficients sum to the peak
    EXPECT_NEAR(w[0], 0.0, 1e-7);     // and alternate down to 6e-8 at the ends
    for (std::size_t i = 1; i < 500; ++i)
        EXPECT_NEAR(w[i], w[1000 - i], 1e-13);
}

struct Clean {
    const char *wave;
    double hz;
    double seconds;
};

// Pure band-limited sums, off the FFT bins as the object's pitches are: the
// meter finds the fundamental to a micro-hertz, every harmonic's amplitude,
// and a residual at the window's own floor.
class CleanTones : public ::testing::TestWithParam<Clean> {};

TEST_P(CleanTones, MeasureTheirHarmonicsAndNoResidual)
{
    const auto [wave, hz, seconds] = GetParam();
    const unsigned n = below_nyquist(hz);
    const auto x = synthesise(wave, hz, n, kRate, static_cast<std::size_t>(seconds * kRate));
    const Reading r = measure(std::span<const double>(x), {kRate, hz});
    EXPECT_NEAR(r.f0, hz, 1e-3);  // a thousandth of a bin
    EXPECT_EQ(r.harmonics, n);
    for (unsigned k = 1; k <= n; ++k) {
        const double a = series_amplitude(wave, k);
        EXPECT_NEAR(r.amplitude[k], a, 1e-6 * series_amplitude(wave, 1)) << "harmonic " << k;
    }
    EXPECT_LT(r.residual_db, -158);  // the window's side lobes, summed: about -163 dB
    EXPECT_LT(r.strongest.db, -170);
}

INSTANTIATE_TEST_SUITE_P(Synthetic, CleanTones,
                         ::testing::Values(Clean{"saw", 440.37, 1}, Clean{"square", 1234.5678, 1},
                                           Clean{"triangle", 73.3, 1}, Clean{"sawtriangle", 9876.54, 1},
                                           Clean{"rsaw", 20.17, 2}),
                         [](const ::testing::TestParamInfo<Clean> &info) {
                             return std::string(info.param.wave) + "_" +
                                    std::to_string(static_cast<int>(info.param.hz)) + "Hz";
                         });

// Rounding the same sum to single precision, as every recording through the
// host is rounded, sets the lowest floor any float32 signal can show.
TEST(FidelityMeter, SinglePrecisionRoundingFloor)
{
    const auto x = synthesise("saw", 440.37, below_nyquist(440.37), kRate, 44100);
    const std::vector<float> f(x.begin(), x.end());
    const Reading r = measure(std::span<const float>(f), {kRate, 440.37});
    EXPECT_LT(r.residual_db, -148);  // about -152 dB
    EXPECT_GT(r.residual_db, -160);  // float32 cannot do better
}

// A known alias added at a known level is measured at that level and place.
TEST(FidelityMeter, MeasuresAnInjectedAlias)
{
    for (const double level_db : {-60.0, -100.0, -130.0}) {
        const double hz = 1234.5678;
        const unsigned n = below_nyquist(hz);
        auto x = synthesise("saw", hz, n, kRate, 44100);
        const double amplitude = std::sqrt(2 * wanted_energy("saw", n) * std::pow(10, level_db / 10));
        add_sine(x, 12963.21, amplitude);
        const Reading r = measure(std::span<const double>(x), {kRate, hz});
        EXPECT_NEAR(r.residual_db, level_db, 0.01) << level_db;
        EXPECT_NEAR(r.strongest.db, level_db, 0.01) << level_db;
        EXPECT_NEAR(r.strongest.hz, 12963.21, 0.05) << level_db;
        EXPECT_NEAR(r.band_db(12000, 14000), level_db, 0.01);
        EXPECT_LT(r.band_db(14000, 22050), -160);
    }
}

// A harmonic beyond the wanted count is residual, at its own level, as the
// exact evaluators' check against a cutoff needs.
TEST(FidelityMeter, HarmonicsAboveTheWantedCountAreResidual)
{
    const double hz = 1234.5678;
    const auto x = synthesise("saw", hz, 10, kRate, 44100);
    const Reading r = measure(std::span<const double>(x), {kRate, hz, 9});
    EXPECT_EQ(r.harmonics, 9u);
    const double tenth = series_amplitude("saw", 10) * series_amplitude("saw", 10) / 2;
    EXPECT_NEAR(r.residual_db, 10 * std::log10(tenth / wanted_energy("saw", 9)), 0.01);
    EXPECT_NEAR(r.strongest.hz, 10 * hz, 0.05);
    EXPECT_NEAR(r.amplitude[10], series_amplitude("saw", 10), 1e-7);
    EXPECT_LT(r.amplitude[11], 1e-8);
}

// A fundamental known to the bit is taken as given: a tone with none (a saw
// at 2 f read as harmonics of f) still reads every harmonic and no residual.
TEST(FidelityMeter, AKnownFundamentalNeedNotBeThere)
{
    const double hz = 344.53125;
    const auto x = synthesise("saw", 2 * hz, below_nyquist(2 * hz), kRate, 44100);
    const Reading r = measure(std::span<const double>(x), {kRate, hz, below_nyquist(hz), true});
    EXPECT_EQ(r.f0, hz);
    EXPECT_LT(r.amplitude[1], 1e-8);
    EXPECT_NEAR(r.amplitude[2], series_amplitude("saw", 1), 1e-6);
    EXPECT_NEAR(r.amplitude[8], series_amplitude("saw", 4), 1e-6);
    EXPECT_LT(r.residual_db, -158);
}

}  // namespace
}  // namespace fidelity
