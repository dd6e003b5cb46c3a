#include "meter.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace fidelity {

namespace {

// The 7-term Blackman-Harris (minimum side lobe) coefficients as published by
// H.-H. Albrecht, "A family of cosine-sum windows for high-resolution
// measurements", ICASSP 2001: the highest side lobe lies near -180 dB.  They
// sum to 1 (the window's peak), and the terms alternate in sign.
constexpr std::array<double, 7> kBH7 = {0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                                        0.01081174209837, 0.00077658482522, 0.00001388721735};

// Below every figure this meter can measure; stands for "nothing at all".
constexpr double kFloorDb = -400;

struct Spectrum {
    std::vector<double> power;  // |X[b]|^2 for bins 0..L/2
    double bin_hz;
    double norm;  // power-sum-to-squared-amplitude factor: A^2 = norm * E
};

// FFTW's planner is not thread-safe (fftw_execute is): readings may be taken
// on several threads at once, so plans are made and destroyed under a lock.
std::mutex planner;

Spectrum transform(std::span<const double> x, double sample_rate)
{
    const std::size_t n = x.size();
    const std::vector<double> w = blackman_harris7(n);
    double *in = fftw_alloc_real(n);
    fftw_complex *out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan;
    {
        const std::lock_guard<std::mutex> lock(planner);
        plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
    }
    double wsq = 0;
    for (std::size_t i = 0; i < n; ++i) {
        in[i] = x[i] * w[i];
        wsq += w[i] * w[i];
    }
    fftw_execute(plan);
    Spectrum s;
    s.power.resize(n / 2 + 1);
    for (std::size_t b = 0; b <= n / 2; ++b)
        s.power[b] = out[b][0] * out[b][0] + out[b][1] * out[b][1];
    {
        const std::lock_guard<std::mutex> lock(planner);
        fftw_destroy_plan(plan);
    }
    fftw_free(out);
    fftw_free(in);
    s.bin_hz = sample_rate / static_cast<double>(n);
    // Parseval: the positive-frequency bins of a sinusoid of amplitude A hold
    // (L/2) * (A^2/2) * sum(w^2) of power.
    s.norm = 4.0 / (static_cast<double>(n) * wsq);
    return s;
}

// Bins b with |b - centre| <= kLobeBins, clipped to the spectrum.
std::pair<long, long> lobe(double centre, std::size_t bins)
{
    const long lo = std::max(0L, static_cast<long>(std::ceil(centre - kLobeBins)));
    const long hi = std::min(static_cast<long>(bins) - 1, static_cast<long>(std::floor(centre + kLobeBins)));
    return {lo, hi};
}

double lobe_energy(const std::vector<double> &p, double centre)
{
    auto [lo, hi] = lobe(centre, p.size());
    double e = 0;
    for (long b = lo; b <= hi; ++b)
        e += p[b];
    return e;
}

// Peak position in bins, refined by a parabola through the log power of the
// three bins around the largest one in [lo, hi].  The Blackman-Harris main
// lobe is smooth and nearly Gaussian, so the log-parabola is close to exact.
double peak_bin(const std::vector<double> &p, long lo, long hi)
{
    const long last = static_cast<long>(p.size()) - 1;
    lo = std::clamp(lo, 0L, last);
    hi = std::clamp(hi, lo, last);
    long m = lo;
    for (long b = lo; b <= hi; ++b)
        if (p[b] > p[m])
            m = b;
    if (m == 0 || m == last || !(p[m - 1] > 0 && p[m] > 0 && p[m + 1] > 0))
        return static_cast<double>(m);
    const double a = std::log(p[m - 1]), c = std::log(p[m]), d = std::log(p[m + 1]);
    const double den = a - 2 * c + d;
    return den < 0 ? static_cast<double>(m) + 0.5 * (a - d) / den : static_cast<double>(m);
}

// The fundamental, first from its own peak, then refined from the peaks of
// harmonics 3, 9, 27, ...: a harmonic k divides the position error by k,
// which the exclusion of harmonic 1000 needs.  Odd steps, because the square
// and triangle have no even harmonics.  The ladder stops at the first
// harmonic that is missing (not 40 dB above its surroundings) or unwanted.
double fundamental(const Spectrum &s, const Tone &tone)
{
    const double nominal = tone.nominal_hz / s.bin_hz;
    const long span = std::max(3L, static_cast<long>(nominal * 0.01));
    double f = peak_bin(s.power, static_cast<long>(nominal) - span, static_cast<long>(nominal) + span);
    const double top = 0.95 * static_cast<double>(s.power.size() - 1);
    for (unsigned k = 3; k <= tone.wanted_max && k * f < top; k *= 3) {
        const double centre = k * f;
        const double at = peak_bin(s.power, std::lround(centre) - 2, std::lround(centre) + 2);
        const long away = std::min(10L, static_cast<long>(f / 2));
        const auto p = [&](double b) {
            return s.power[std::clamp(std::lround(b), 0L, static_cast<long>(s.power.size()) - 1)];
        };
        const double peak = p(at);
        if (!(peak > 1e4 * p(at - away) && peak > 1e4 * p(at + away)))
            break;
        f = at / k;
    }
    return f * s.bin_hz;
}

Reading analyse(const Spectrum &s, const Tone &tone)
{
    Reading r;
    r.bin_hz = s.bin_hz;
    r.f0 = tone.known ? tone.nominal_hz : fundamental(s, tone);
    const double nyquist = tone.sample_rate / 2;
    const double f0_bins = r.f0 / s.bin_hz;
    r.residual = s.power;
    // DC is neither wanted nor residual: the pulse has a mean by design.
    auto [dlo, dhi] = lobe(0, s.power.size());
    std::fill(r.residual.begin() + dlo, r.residual.begin() + dhi + 1, 0.0);
    r.amplitude.assign(1, 0.0);
    for (unsigned k = 1; k * r.f0 < nyquist; ++k) {
        const double centre = k * f0_bins;
        const double e = lobe_energy(s.power, centre);
        r.amplitude.push_back(std::sqrt(s.norm * e));
        if (k > tone.wanted_max)
            continue;
        r.harmonics = k;
        r.wanted_energy += e;
        auto [lo, hi] = lobe(centre, s.power.size());
        std::fill(r.residual.begin() + lo, r.residual.begin() + hi + 1, 0.0);
    }
    r.residual_db = r.band_db(0, nyquist + s.bin_hz);
    r.strongest = r.strongest_in(0, nyquist + s.bin_hz);
    return r;
}

}  // namespace

std::vector<double> blackman_harris7(std::size_t n)
{
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        double v = 0, sign = 1;
        for (std::size_t j = 0; j < kBH7.size(); ++j, sign = -sign)
            v += sign * kBH7[j] * std::cos(j * x);
        w[i] = v;
    }
    return w;
}

double to_db(double ratio) { return ratio > 0 ? 10 * std::log10(ratio) : kFloorDb; }

double Reading::band_db(double lo, double hi) const
{
    double e = 0;
    for (std::size_t b = 0; b < residual.size(); ++b) {
        const double hz = static_cast<double>(b) * bin_hz;
        if (hz >= lo && hz < hi)
            e += residual[b];
    }
    return to_db(e / wanted_energy);
}

Component Reading::strongest_in(double lo, double hi) const
{
    std::size_t m = residual.size();
    for (std::size_t b = 0; b < residual.size(); ++b) {
        const double hz = static_cast<double>(b) * bin_hz;
        if (hz >= lo && hz < hi && residual[b] > 0 && (m == residual.size() || residual[b] > residual[m]))
            m = b;
    }
    if (m == residual.size())
        return {};
    const double at = peak_bin(residual, static_cast<long>(m), static_cast<long>(m));
    return {at * bin_hz, to_db(lobe_energy(residual, static_cast<double>(m)) / wanted_energy)};
}

Reading measure(std::span<const double> samples, const Tone &tone)
{
    return analyse(transform(samples, tone.sample_rate), tone);
}

double difference_db(std::span<const double> samples, std::span<const double> ideal, double sample_rate, double hi)
{
    if (samples.size() != ideal.size())
        throw std::invalid_argument("difference_db: the recording and the ideal differ in length");
    std::vector<double> error(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        error[i] = samples[i] - ideal[i];
    const Spectrum e = transform(error, sample_rate);
    const Spectrum reference = transform(ideal, sample_rate);
    const long dc = lobe(0, reference.power.size()).second;
    double below = 0, wanted = 0;
    for (std::size_t b = 0; b < e.power.size(); ++b) {
        if (static_cast<double>(b) * e.bin_hz < hi)
            below += e.power[b];
        if (static_cast<long>(b) > dc)
            wanted += reference.power[b];
    }
    return to_db(below / wanted);
}

Reading measure(std::span<const float> samples, const Tone &tone)
{
    const std::vector<double> wide(samples.begin(), samples.end());
    return measure(std::span<const double>(wide), tone);
}

}  // namespace fidelity
