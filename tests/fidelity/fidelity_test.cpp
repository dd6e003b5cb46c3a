// How clean ondavi~'s output is, measured on tones rendered by the real Pd.
//
// The figures are properties of the object's fixed arithmetic (2048-point
// tables read by four-point interpolation, corrections by a four-point sine),
// so they were measured once (ondavi_fidelity_sweep held) and are held here
// with a margin of 3 dB: a change that makes the output dirtier fails.
// docs/fidelity.md shows the same figures.
//
// Beyond the figures, the tests check the two promises directly: in exact
// mode exactly N harmonics and nothing above the cutoff in force but the
// floor; in approximate mode the harmonics of the table chosen for N, at
// least 8, folded back from above the Nyquist limit where they lie there.
#include "cases.h"
#include "render.h"
#include "series.h"
#include "voice_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace fidelity {
namespace {

constexpr double kNyquist = kRate / 2;
constexpr double kMarginDb = 3;
// The pulse width every "pulse" voice gets, as the [sig~] delivers it.
const double kWidth = static_cast<float>(Voice{}.width);

// ---------------------------------------------------------------- the figures

// Residual (aliases and interpolation noise) and the strongest residual
// component, both in dB re the wanted harmonics' energy, as measured.
struct Held {
    const char *wave;
    bool approximate;
    double hz;
    double residual_db;
    double strongest_db;
};

constexpr Held kHeld[] = {
#include "fidelity_held.inc"
};

// Exact voices with a cutoff of kCutoff Hz: energy and strongest component
// between 5000 Hz and the Nyquist limit, in dB re the wanted harmonics.
struct Above {
    const char *wave;
    double hz;
    double band_db;
    double strongest_db;
};

constexpr Above kAbove[] = {
#include "fidelity_above.inc"
};

// Approximate voices whose table holds other harmonics than N: where the
// table has fewer (1234 Hz: N = 17, table 16; 101 Hz: N = 218, table 216,
// high in the table where the interpolation rolls off), where it has more and they
// fold (4321 Hz: N = 5; 9876 Hz: N = 2; both read the 8-harmonic table), and
// where it ignores a cutoff (1234 Hz with cutoff 5000: N = 4, still 8).
struct Promise {
    double hz;
    double cutoff;
    unsigned table_harmonics;
};

constexpr Promise kPromises[] = {{1234, 0, 16}, {4321, 0, 8}, {9876, 0, 8}, {1234, kCutoff, 8}, {101, 0, 216}};

// ---------------------------------------------------------------- rendering

using Key = std::tuple<std::string, bool, double, double>;  // wave, approximate, hz, cutoff

Key key(const Voice &v) { return {v.wave, v.approximate, v.hz, v.cutoff}; }

std::vector<Voice> every_voice()
{
    std::vector<Voice> out;
    for (const Held &h : kHeld)
        out.push_back({h.wave, h.hz, h.approximate});
    for (const char *w : kWaves) {
        for (const Above &a : kAbove)
            if (a.wave == std::string(w))
                out.push_back({w, a.hz, false, kCutoff});
        for (const Promise &p : kPromises) {
            out.push_back({w, p.hz, true, p.cutoff});
            out.push_back({w, p.hz, false, p.cutoff});
        }
    }
    std::sort(out.begin(), out.end(), [](const Voice &a, const Voice &b) { return key(a) < key(b); });
    out.erase(std::unique(out.begin(), out.end(), [](const Voice &a, const Voice &b) { return key(a) == key(b); }),
              out.end());
    return out;
}

// Every voice the tests read, rendered in one go (a few parallel Pd runs)
// the first time a test asks, and read by the meter.
const Reading &reading(const Voice &v)
{
    static const std::map<Key, Reading> readings = [] {
        const std::vector<Voice> voices = every_voice();
        std::size_t length = 0;
        for (const Voice &x : voices)
            length = std::max(length, analysis_length(x.hz, kRate));
        const auto recordings = render(voices, length, kRate);
        std::map<Key, Reading> out;
        for (std::size_t i = 0; i < voices.size(); ++i)
            out[key(voices[i])] = read_voice(voices[i], recordings[i], kRate);
        return out;
    }();
    return readings.at(key(v));
}

std::string name(const Voice &v)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s at %g Hz%s", label(v).c_str(), v.hz, v.cutoff != 0 ? ", with cutoff" : "");
    return text;
}

// Energy of a recorded amplitude re the wanted harmonics, in dB.
double level_db(const Reading &r, double amplitude)
{
    double wanted = 0;
    for (unsigned k = 1; k <= r.harmonics; ++k)
        wanted += r.amplitude[k] * r.amplitude[k];
    return to_db(amplitude * amplitude / wanted);
}

// Where harmonic k of f lands after folding into 0..Nyquist.
double folded(double k_hz)
{
    const double m = std::round(k_hz / kRate);
    return std::abs(k_hz - m * kRate);
}

// ---------------------------------------------------------------- tests

TEST(Fidelity, HeldFiguresForEveryWaveformInBothModes)
{
    for (const Held &h : kHeld) {
        const Voice v{h.wave, h.hz, h.approximate};
        const Reading &r = reading(v);
        EXPECT_LE(r.residual_db, h.residual_db + kMarginDb) << name(v);
        EXPECT_LE(r.strongest.db, h.strongest_db + kMarginDb) << name(v) << ", at " << r.strongest.hz << " Hz";
    }
}

// Exact mode: harmonics 1 to N, with the series' amplitudes.  Checked up to
// harmonic 64, where the tables' four-point interpolation is flat; above it
// the interpolation rolls the highest harmonics of low pitches off (harmonic
// 711 of 31 Hz comes out 2 dB low), which docs/fidelity.md shows.
TEST(Fidelity, ExactModeHasTheSeriesHarmonics)
{
    for (const Held &h : kHeld) {
        if (h.approximate)
            continue;
        const Voice v{h.wave, h.hz, false};
        const Reading &r = reading(v);
        ASSERT_EQ(r.harmonics, promised_harmonics(v, kRate)) << name(v);
        for (unsigned k = 1; k <= std::min(r.harmonics, 64u); ++k)
            EXPECT_NEAR(r.amplitude[k], series_amplitude(h.wave, k, kWidth), 1e-5) << name(v) << ", harmonic " << k;
    }
}

// The other side of the same interpolation: the highest harmonics of a low
// pitch come out low, by an amount that depends on the harmonic number only
// (its frequency within the 2048-point table), as measured at 31 Hz.
TEST(Fidelity, HighHarmonicsRollOffAsMeasured)
{
    const struct {
        unsigned k;
        double db;
    } held[] = {{128, 0.0}, {256, -0.05}, {512, -0.66}, {640, -1.46}, {711, -2.11}};
    for (const bool approximate : {false, true}) {
        const Voice v{"saw", 31, approximate};
        const Reading &r = reading(v);
        for (const auto &h : held) {
            if (h.k > r.harmonics)
                continue;
            const double db = 20 * std::log10(r.amplitude[h.k] / series_amplitude("saw", h.k));
            EXPECT_NEAR(db, h.db, 0.1) << name(v) << ", harmonic " << h.k;
        }
    }
}

// Exact mode with a cutoff of 5000 Hz: N = 5000 / f, and above 5000 Hz
// nothing but the floor, no matter how many harmonics the table read holds
// beyond N (the corrections remove them).
TEST(Fidelity, ExactModeHasNothingAboveTheCutoff)
{
    for (const Above &a : kAbove) {
        const Voice v{a.wave, a.hz, false, kCutoff};
        const Reading &r = reading(v);
        const unsigned n = promised_harmonics(v, kRate);
        ASSERT_EQ(n, static_cast<unsigned>(kCutoff / a.hz)) << name(v);
        EXPECT_NEAR(r.amplitude[n], series_amplitude(a.wave, n, kWidth), 1e-5) << name(v) << ", harmonic N";
        EXPECT_LE(r.band_db(kCutoff, kNyquist), a.band_db + kMarginDb) << name(v);
        EXPECT_LE(r.strongest_in(kCutoff, kNyquist).db, a.strongest_db + kMarginDb) << name(v);
        EXPECT_LT(r.band_db(kCutoff, kNyquist), -95) << name(v);
    }
}

// Approximate mode: the harmonics of the table chosen for N, at the series'
// amplitudes, none beyond them below the Nyquist limit, and those above it
// folded back at their full level, where the exact evaluator has none.
TEST(Fidelity, ApproximateModeHasTheTableHarmonics)
{
    for (const char *w : kWaves) {
        for (const Promise &p : kPromises) {
            const Voice v{w, p.hz, true, p.cutoff};
            const Reading &r = reading(v);
            const Voice twin{w, p.hz, false, p.cutoff};
            const Reading &exact = reading(twin);
            ASSERT_EQ(promised_harmonics(v, kRate), p.table_harmonics) << name(v);
            // Present within 1 % (the interpolation's roll-off at harmonic
            // 216 of 101 Hz is 0.2 %), absent below -100 dB re full scale.
            for (unsigned k = 1; k * p.hz < kNyquist; ++k) {
                const double ideal = k <= p.table_harmonics ? series_amplitude(w, k, kWidth) : 0.0;
                EXPECT_NEAR(r.amplitude[k], ideal, 0.01 * ideal + 1e-5) << name(v) << ", harmonic " << k;
            }
            for (unsigned k = 1; k <= p.table_harmonics; ++k) {
                if (k * p.hz < kNyquist)
                    continue;
                const double ideal = series_amplitude(w, k, kWidth);
                const double at = folded(k * p.hz);
                const double measured = r.strongest_in(at - 2, at + 2).db;
                const double without = exact.strongest_in(at - 2, at + 2).db;
                if (ideal > 1e-3) {
                    EXPECT_NEAR(measured, level_db(r, ideal), 0.05)
                        << name(v) << ", harmonic " << k << " folded to " << at;
                    EXPECT_LT(without, -95) << name(twin) << ", harmonic " << k << " folded to " << at;
                } else {
                    EXPECT_LT(measured, -95) << name(v) << ", harmonic " << k << " folded to " << at;
                }
            }
        }
    }
}

}  // namespace
}  // namespace fidelity
