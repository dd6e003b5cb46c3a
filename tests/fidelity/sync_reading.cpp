#include "sync_reading.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fidelity {

namespace {

// The harmonics whose phases fix the time offset: the low ones, where an
// offset of a fraction of a sample is still a small angle.
constexpr unsigned kPhaseHarmonics = 16;

// Windowed complex value of harmonic k, as c[k] of the ideal's series: the
// samples' correlation with e^{-2 pi i k (first + n step)} under the window.
std::complex<double> harmonic(std::span<const double> x, const std::vector<double> &w, unsigned k, double first,
                              double step)
{
    const double turn = k * step;
    const std::complex<double> rotate = std::polar(1.0, -2 * std::numbers::pi * (turn - std::floor(turn)));
    const double start = k * first;
    std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * (start - std::floor(start)));
    std::complex<double> sum = 0;
    double weight = 0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        if (n % 1024 == 0) {  // the rotation's rounding, reset before it grows
            const double t = k * (first + static_cast<double>(n) * step);
            z = std::polar(1.0, -2 * std::numbers::pi * (t - std::floor(t)));
        }
        sum += x[n] * w[n] * z;
        weight += w[n];
        z *= rotate;
    }
    return sum / weight;
}

// The time offset, in samples, by which x lags the ideal: fitted to the phase
// differences of the strong low harmonics, each weighted by its energy.
double lag(const Periodic &p, std::span<const double> x, double first)
{
    const std::vector<double> w = blackman_harris7(x.size());
    const double total = series_energy(p.ideal, 1, p.harmonics);
    double num = 0, den = 0;
    for (unsigned k = 1; k <= std::min(p.harmonics, kPhaseHarmonics); ++k) {
        const double e = 2 * std::norm(p.ideal[k]);
        if (e < total * 1e-4)
            continue;
        const double angle = std::arg(harmonic(x, w, k, first, p.step) / p.ideal[k]);
        num += e * k * angle;
        den += e * k * k;
    }
    return den > 0 ? -num / (2 * std::numbers::pi * p.step * den) : 0;
}

}  // namespace

double increment(double hz, double sample_rate)
{
    const float inv = 1.0f / static_cast<float>(sample_rate);
    return static_cast<double>(static_cast<float>(hz) * inv);
}

double patch_hz(double hz) { return static_cast<double>(static_cast<float>(hz)); }

Periodic periodic(const SyncVoice &v, double sample_rate)
{
    Periodic p;
    const double master = increment(v.hz, sample_rate);
    p.step = v.modulated() ? master / v.divide : master;
    p.f0 = p.step * sample_rate;
    p.harmonics = static_cast<unsigned>(std::ceil(sample_rate / 2 / p.f0)) - 1;
    const double width = patch_hz(v.width);
    const double ratio = v.synced() ? increment(patch_hz(v.hz * v.ratio), sample_rate) / master : 0;
    if (v.swing != 0)
        p.ideal = swung_pulse_series(ratio, width, v.swing, p.harmonics);
    else if (v.synced() && v.modulated())
        p.ideal = modulated_series(v.wave, ratio, v.depth, p.harmonics, width);
    else if (v.modulated())
        p.ideal = modulated_series(v.wave, v.divide, v.depth, p.harmonics, width);
    else
        p.ideal = synced_series(v.wave, ratio, p.harmonics, width);
    return p;
}

namespace {

// offset + swing * sin(2 pi n step) for n = 0..length-1, in single precision.
std::vector<float> sine_input(double offset, double swing, double step, std::size_t length)
{
    std::vector<float> out(length);
    for (std::size_t n = 0; n < length; ++n) {
        const double u = static_cast<double>(n) * step;
        out[n] = static_cast<float>(offset + swing * std::sin(2 * std::numbers::pi * (u - std::floor(u))));
    }
    return out;
}

}  // namespace

std::vector<float> modulator(const SyncVoice &v, double sample_rate, std::size_t length)
{
    return sine_input(0, v.depth, increment(v.hz, sample_rate) / v.divide, length);
}

std::vector<float> width_input(const SyncVoice &v, double sample_rate, std::size_t length)
{
    return sine_input(patch_hz(v.width), v.swing, increment(v.hz, sample_rate), length);
}

std::vector<double> naive_sync(const SyncVoice &v, double sample_rate, std::size_t length)
{
    const std::vector<Piece> shape = naive_shape(v.wave, patch_hz(v.width));
    const double master = increment(v.hz, sample_rate);
    const double slave = increment(patch_hz(v.hz * v.ratio), sample_rate);
    std::vector<double> out(length);
    float before = 0;
    double phase = 0;
    for (std::size_t n = 0; n < length; ++n) {
        const double m = static_cast<double>(n) * master;
        const float ramp = static_cast<float>(m - std::floor(m));
        if (ramp < before)
            phase = 0;
        before = ramp;
        out[n] = naive_value(shape, phase);
        phase += slave;
        phase -= std::floor(phase);
    }
    return out;
}

SyncFigures figures(const Periodic &p, std::span<const double> samples, double first, double sample_rate)
{
    const double nyquist = sample_rate / 2;
    SyncFigures f;
    const Reading r = measure(samples, {sample_rate, p.f0, p.harmonics, true});
    f.alias_db = r.residual_db;
    const double total = series_energy(p.ideal, 1, p.harmonics);
    f.strongest = r.strongest;
    // Re the fundamental, or re all the harmonics where there is no
    // fundamental (a slave at a whole ratio has only its own harmonics).
    const double fundamental = series_energy(p.ideal, 1, 1);
    if (fundamental > total * 1e-12)
        f.strongest.db += to_db(total / fundamental);
    f.flat_hz = 0.9 * nyquist;
    for (unsigned k = 1; k <= p.harmonics && k * p.f0 < 0.9 * nyquist; ++k) {
        const double ideal = 2 * std::abs(p.ideal[k]);
        if (to_db(ideal * ideal / 2 / total) < kLevelFloorDb)
            continue;
        const double db = std::abs(20 * std::log10(r.amplitude[k] / ideal));
        ++f.compared;
        if (db > 1) {
            ++f.off_1db;
            f.flat_hz = std::min(f.flat_hz, k * p.f0);
        }
        if (k * p.f0 < 0.75 * nyquist && db > f.worst_db) {
            f.worst_db = db;
            f.worst_k = k;
        }
    }
    const std::vector<double> ideal = synthesise_series(p.ideal, first, p.step, samples.size());
    f.error_db = difference_db(samples, ideal, sample_rate, 0.75 * nyquist);
    f.phase_error = lag(p, samples, first);
    return f;
}

}  // namespace fidelity
