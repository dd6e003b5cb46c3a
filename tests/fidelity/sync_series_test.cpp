// The ideal of synced and phase-modulated voices, and the meter's reading of
// them, checked without ondavi~: the closed form against quadrature and a
// dense point-sampled sum, the ideal synthesised from the series against the
// meter's floor, and the naive synced saw against the alias the series
// itself predicts for it.  If these fail, the figures of the object in the
// real Pd mean nothing.
#include "sync_reading.h"
#include "sync_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace fidelity {
namespace {

constexpr double kRate = 44100;
const char *const kAllWaves[] = {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"};

// Ratios below 1 (the slave never completes a cycle), an integer (the reset
// falls on the slave's own wrap), and those the host tests use.
constexpr double kRatios[] = {0.6, 1.5, 2.37, 3.0, 7.13};

TEST(SyncSeries, ClosedFormMatchesQuadratureOfTheNaiveShape)
{
    for (const char *wave : kAllWaves) {
        for (const double ratio : kRatios) {
            const auto shape = naive_shape(wave, 0.3);
            std::vector<double> breaks;
            for (double j = 0; j < ratio; ++j)
                for (const Piece &p : shape)
                    if (j + p.from > 0 && j + p.from < ratio)
                        breaks.push_back((j + p.from) / ratio);
            const auto signal = [&](double u) {
                // The branch of the piece u lies in, not the side a rounding puts it on.
                const auto next = std::upper_bound(breaks.begin(), breaks.end(), u);
                const double lo = next == breaks.begin() ? 0.0 : *(next - 1);
                const double hi = next == breaks.end() ? 1.0 : *next;
                const double mid = ratio * (lo + hi) / 2;
                const double j = std::floor(mid);
                const double phase = ratio * u - j;
                const Piece &p =
                    *std::find_if(shape.begin(), shape.end(), [&](const Piece &q) { return mid - j < q.to; });
                return p.offset + p.slope * phase;
            };
            const Series numeric = integrated_series(signal, breaks, 300);
            const Series closed = synced_series(wave, ratio, 300, 0.3);
            for (unsigned k = 0; k <= 300; ++k)
                ASSERT_LT(std::abs(closed[k] - numeric[k]), 1e-13)
                    << wave << " at ratio " << ratio << ", harmonic " << k;
        }
    }
}

// At ratio 1 the reset coincides with the slave's own wrap: the series is the
// waveform's own, sin(2 pi k u) terms, so c[k] = -i b[k] / 2.
TEST(SyncSeries, RatioOneIsThePlainWaveform)
{
    const struct {
        const char *wave;
        double (*b)(unsigned k);
    } cases[] = {
        {"saw", [](unsigned k) { return -2 / (std::numbers::pi * k); }},
        {"rsaw", [](unsigned k) { return 2 / (std::numbers::pi * k); }},
        {"square", [](unsigned k) { return k % 2 ? 4 / (std::numbers::pi * k) : 0.0; }},
        {"triangle",
         [](unsigned k) {
             return k % 2 ? (k % 4 == 3 ? -8.0 : 8.0) / (std::numbers::pi * std::numbers::pi * k * k) : 0.0;
         }},
    };
    for (const auto &c : cases) {
        const Series s = synced_series(c.wave, 1.0, 200);
        EXPECT_NEAR(std::abs(s[0]), 0, 1e-15) << c.wave;
        for (unsigned k = 1; k <= 200; ++k)
            ASSERT_LT(std::abs(s[k] - std::complex<double>(0, -c.b(k) / 2)), 1e-15) << c.wave << ", harmonic " << k;
    }
}

// The modulated series against a plain sum over 2^20 points of the naive
// signal, which is good to about 1e-6 (the sampled jumps), with the phase
// running backwards (carrier 1, depth 1/4: 2 pi / 4 > 1) and forwards only,
// and synced as well (a carrier that is not an integer).
TEST(SyncSeries, ModulatedSeriesMatchesADensePointSum)
{
    const struct {
        const char *wave;
        double carrier;
        double depth;
        double width = 0.5;
    } cases[] = {{"saw", 1, 0.25},        {"saw", 3, 0.1},         {"square", 2, 0.25}, {"triangle", 1, 0.25},
                 {"sawtriangle", 2, 0.2}, {"pulse", 2, 0.25, 0.3}, {"saw", 2.37, 0.1},  {"triangle", 3.9, 0.25}};
    constexpr std::size_t points = 1 << 20;
    constexpr unsigned harmonics = 24;
    for (const auto &c : cases) {
        const auto shape = naive_shape(c.wave, c.width);
        const Series s = modulated_series(c.wave, c.carrier, c.depth, harmonics, c.width);
        std::vector<std::complex<double>> sum(harmonics + 1, 0.0);
        for (std::size_t n = 0; n < points; ++n) {
            const double u = (static_cast<double>(n) + 0.5) / points;
            const double phase = c.carrier * u + c.depth * std::sin(2 * std::numbers::pi * u);
            const double v = naive_value(shape, phase - std::floor(phase)) / points;
            const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * u);
            std::complex<double> zk = v;
            for (unsigned k = 0; k <= harmonics; ++k, zk *= z)
                sum[k] += zk;
        }
        for (unsigned k = 0; k <= harmonics; ++k)
            EXPECT_LT(std::abs(s[k] - sum[k]), 3e-6) << c.wave << " / " << c.carrier << ", harmonic " << k;
        // With no depth it is the sync at that ratio (at an integer, the
        // waveform at that multiple of the frequency).
        const Series plain = modulated_series(c.wave, c.carrier, 0, harmonics, c.width);
        const Series synced = synced_series(c.wave, c.carrier, harmonics, c.width);
        for (unsigned k = 0; k <= harmonics; ++k)
            EXPECT_LT(std::abs(plain[k] - synced[k]), 1e-14) << c.wave << " / " << c.carrier << ", harmonic " << k;
    }
}

// The swung pulse with no swing is the synced pulse; with a swing, it
// matches a plain sum over 2^20 points.
TEST(SyncSeries, SwungPulseMatchesItsPointSum)
{
    for (const double ratio : {1.5, 2.37, 3.9}) {
        const Series still = swung_pulse_series(ratio, 0.3, 0, 40);
        const Series synced = synced_series("pulse", ratio, 40, 0.3);
        for (unsigned k = 0; k <= 40; ++k)
            ASSERT_LT(std::abs(still[k] - synced[k]), 1e-13) << ratio << ", harmonic " << k;
        const Series swung = swung_pulse_series(ratio, 0.5, 0.2, 24);
        constexpr std::size_t points = 1 << 20;
        std::vector<std::complex<double>> sum(25, 0.0);
        for (std::size_t n = 0; n < points; ++n) {
            const double u = (static_cast<double>(n) + 0.5) / points;
            const double slave = ratio * u - std::floor(ratio * u);
            const double v = (slave < 0.5 - 0.2 * std::sin(2 * std::numbers::pi * u) ? -1.0 : 1.0) / points;
            const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * u);
            std::complex<double> zk = v;
            for (unsigned k = 0; k <= 24; ++k, zk *= z)
                sum[k] += zk;
        }
        for (unsigned k = 0; k <= 24; ++k)
            EXPECT_LT(std::abs(swung[k] - sum[k]), 3e-6) << ratio << ", harmonic " << k;
    }
}

// A slave running backwards (a negative ratio) against a plain sum over
// 2^20 points of the naive shape read at frac(ratio * u).
TEST(SyncSeries, BackwardsSlaveMatchesItsPointSum)
{
    for (const char *wave : {"saw", "triangle", "pulse"}) {
        for (const double ratio : {-1.0, -2.37}) {
            const auto shape = naive_shape(wave, 0.3);
            const Series s = synced_series(wave, ratio, 24, 0.3);
            constexpr std::size_t points = 1 << 20;
            std::vector<std::complex<double>> sum(25, 0.0);
            for (std::size_t n = 0; n < points; ++n) {
                const double u = (static_cast<double>(n) + 0.5) / points;
                const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * u);
                std::complex<double> zk = synced_value(shape, ratio, u) / points;
                for (unsigned k = 0; k <= 24; ++k, zk *= z)
                    sum[k] += zk;
            }
            for (unsigned k = 0; k <= 24; ++k)
                EXPECT_LT(std::abs(s[k] - sum[k]), 3e-6) << wave << " at ratio " << ratio << ", harmonic " << k;
        }
    }
}

// The AC energy in closed form is what the harmonics add up to.
TEST(SyncSeries, HarmonicsAddUpToTheEnergy)
{
    for (const char *wave : kAllWaves) {
        const double ac = synced_ac_energy(wave, 2.37, 0.3);
        const Series s = synced_series(wave, 2.37, 20000, 0.3);
        // The energy of a series with jumps falls as 1/k^2 per harmonic, so
        // its tail beyond K holds about 1/K of the whole: a few 1e-4 here.
        EXPECT_NEAR(series_energy(s, 1, 20000) / ac, 1, 3e-4) << wave;
        EXPECT_LT(series_energy(s, 1, 20000), ac) << wave;
    }
}

// ---------------------------------------------------------------- the meter

struct Model {
    const char *wave;
    double hz;
    double ratio;
};

constexpr Model kModels[] = {
    {"saw", 110, 2.37}, {"saw", 440, 7.13}, {"square", 1234, 2.37}, {"triangle", 440, 3.9}, {"pulse", 110, 1.5}};
constexpr std::size_t kLength = 88200;

// The ideal itself, synthesised from its series: no alias, every harmonic at
// its level, no error; rounded to single precision, as a recording is, the
// float floor.
TEST(SyncMeter, TheIdealMeasuresAtTheFloor)
{
    for (const Model &m : kModels) {
        const SyncVoice v{m.wave, m.hz, m.ratio};
        const Periodic p = periodic(v, kRate);
        const double first = 0.25;
        const std::vector<double> x = synthesise_series(p.ideal, first, p.step, kLength);
        const SyncFigures f = figures(p, x, first, kRate);
        EXPECT_LT(f.alias_db, -140) << m.wave << " at " << m.hz;
        EXPECT_LT(f.strongest.db, -140) << m.wave << " at " << m.hz;
        EXPECT_LT(f.worst_db, 1e-4) << m.wave << " at " << m.hz << ", harmonic " << f.worst_k;
        EXPECT_EQ(f.off_1db, 0u);
        EXPECT_GT(f.compared, 0u);
        EXPECT_LT(f.error_db, -300) << m.wave << " at " << m.hz;
        EXPECT_NEAR(f.phase_error, 0, 1e-9) << m.wave << " at " << m.hz;
        const std::vector<float> rounded(x.begin(), x.end());
        const std::vector<double> back(rounded.begin(), rounded.end());
        const SyncFigures g = figures(p, back, first, kRate);
        EXPECT_LT(g.alias_db, -140) << m.wave << " at " << m.hz;
        EXPECT_LT(g.error_db, -140) << m.wave << " at " << m.hz;
    }
}

// A known delay is read as that delay, and as the error energy it makes:
// sum over the harmonics below 0.75 Nyquist of 2 |c_k|^2 |1 - e^{-i w_k d}|^2.
TEST(SyncMeter, MeasuresAKnownDelay)
{
    for (const Model &m : kModels) {
        const SyncVoice v{m.wave, m.hz, m.ratio};
        const Periodic p = periodic(v, kRate);
        const double delay = 1e-3;  // samples
        const std::vector<double> x = synthesise_series(p.ideal, -delay * p.step, p.step, kLength);
        const SyncFigures f = figures(p, x, 0, kRate);
        double expected = 0;
        for (unsigned k = 1; k * p.f0 < 0.75 * kRate / 2; ++k)
            expected += 2 * std::norm(p.ideal[k]) *
                        std::norm(1.0 - std::polar(1.0, -2 * std::numbers::pi * k * p.step * delay));
        EXPECT_NEAR(f.error_db, to_db(expected / series_energy(p.ideal, 1, p.harmonics)), 0.02)
            << m.wave << " at " << m.hz;
        EXPECT_NEAR(f.phase_error, delay, 1e-7) << m.wave << " at " << m.hz;
        EXPECT_LT(f.alias_db, -140) << m.wave << " at " << m.hz;
    }
}

// The naive synced shape sampled at each sample's exact master phase (the
// reset at its true instant, every jump unfiltered): every harmonic above the
// Nyquist limit folds back whole, so its alias is the energy of the series
// beyond the Nyquist limit re the energy below it, all known in closed form.
TEST(SyncMeter, PointSampledNaiveSyncHasTheAliasTheSeriesPredicts)
{
    for (const Model &m : kModels) {
        const SyncVoice v{m.wave, m.hz, m.ratio};
        const Periodic p = periodic(v, kRate);
        const auto shape = naive_shape(m.wave, patch_hz(v.width));
        const double ratio = increment(patch_hz(m.hz * m.ratio), kRate) / p.step;
        std::vector<double> x(kLength);
        for (std::size_t n = 0; n < kLength; ++n) {
            const double u = static_cast<double>(n) * p.step;
            x[n] = synced_value(shape, ratio, u - std::floor(u));
        }
        const double below = series_energy(p.ideal, 1, p.harmonics);
        const double predicted = to_db((synced_ac_energy(m.wave, ratio, patch_hz(v.width)) - below) / below);
        const SyncFigures f = figures(p, x, 0, kRate);
        EXPECT_NEAR(f.alias_db, predicted, 0.3) << m.wave << " at " << m.hz;
        EXPECT_GT(f.alias_db, -40) << m.wave << " at " << m.hz;
    }
}

// The [phasor~]-style naive sync, reset on the sample after the wrap, reads
// as naive syncs read in hosts: from -22 dB down to -6 dB as the master and
// the ratio rise, nowhere near band-limited.  (Computed here, so exact.)
TEST(SyncMeter, NaiveSyncOnTheSampleAliasesAsInHosts)
{
    const struct {
        double hz, ratio, alias_db;
    } cases[] = {{110, 2.37, -22.0}, {440, 7.13, -11.0}, {1234, 7.13, -6.0}};
    for (const auto &c : cases) {
        const SyncVoice v{"saw", c.hz, c.ratio};
        const SyncFigures f = figures(periodic(v, kRate), naive_sync(v, kRate, kLength), 0, kRate);
        EXPECT_NEAR(f.alias_db, c.alias_db, 0.1) << c.hz << " Hz at ratio " << c.ratio;
    }
}

}  // namespace
}  // namespace fidelity
