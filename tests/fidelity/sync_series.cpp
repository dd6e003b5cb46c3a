#include "sync_series.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace fidelity {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// e^{-2 pi i k u}, the product k * u reduced to one cycle first.
std::complex<double> turn(double k, double u)
{
    const double t = k * u;
    return std::polar(1.0, -kTwoPi * (t - std::floor(t)));
}

// The piece of the shape that holds `phase` in [0, 1).
const Piece &piece_at(const std::vector<Piece> &shape, double phase)
{
    for (const Piece &p : shape)
        if (phase < p.to)
            return p;
    return shape.back();
}

// The shape read from its end: at phase x it has the value the shape has at
// 1 - x, which is what a slave running backwards reads at frac(-x).
std::vector<Piece> mirrored(const std::vector<Piece> &shape)
{
    std::vector<Piece> out;
    for (auto p = shape.rbegin(); p != shape.rend(); ++p)
        out.push_back({1 - p->to, 1 - p->from, p->offset + p->slope, -p->slope});
    return out;
}

// Calls f(u0, u1, a, b) for every piece of one master period of the synced
// slave, where the signal is a + b * u on [u0, u1).  Slave cycle j covers
// slave phases j..j+1, that is u from j / ratio to (j + 1) / ratio, the last
// one cut at u = 1 where the master wraps.  A negative ratio, a slave
// running backwards, reads the mirrored shape forwards.
template <typename F>
void for_each_synced_piece(const std::vector<Piece> &shape, double ratio, F f)
{
    if (ratio < 0)
        return for_each_synced_piece(mirrored(shape), -ratio, f);
    if (!(ratio > 0))
        throw std::invalid_argument("synced series: the ratio must not be 0");
    for (double j = 0; j < ratio; ++j) {
        for (const Piece &p : shape) {
            const double from = j + p.from;
            if (from >= ratio)
                return;
            const double to = std::min(j + p.to, ratio);
            f(from / ratio, to / ratio, p.offset - p.slope * j, p.slope * ratio);
        }
    }
}

// The 16-point Gauss-Legendre rule on [-1, 1]: exact for polynomials of
// degree 31.  Nodes by Newton's iteration on the Legendre polynomial.
struct Rule {
    std::array<double, 16> node, weight;
};

Rule gauss_legendre16()
{
    constexpr int n = 16;
    Rule r{};
    for (int i = 0; i < n; ++i) {
        double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
        double dp = 0;
        for (int iteration = 0; iteration < 100; ++iteration) {
            double p0 = 1, p1 = x;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (x * p1 - p0) / (x * x - 1);
            const double dx = p1 / dp;
            x -= dx;
            if (std::abs(dx) < 1e-16)
                break;
        }
        r.node[i] = x;
        r.weight[i] = 2 / ((1 - x * x) * dp * dp);
    }
    return r;
}

// Root of g (monotone) on [lo, hi] where g(lo) and g(hi) differ in sign.
double root(const std::function<double(double)> &g, double lo, double hi)
{
    const bool rising = g(lo) < g(hi);
    for (int i = 0; i < 200 && hi - lo > 0; ++i) {
        const double mid = lo + (hi - lo) / 2;
        if (mid <= lo || mid >= hi)
            break;
        ((g(mid) < 0) == rising ? lo : hi) = mid;
    }
    return lo + (hi - lo) / 2;
}

}  // namespace

std::vector<Piece> naive_shape(std::string_view wave, double width)
{
    std::vector<Piece> shape;
    if (wave == "saw")
        shape = {{0, 1, -1, 2}};
    else if (wave == "rsaw")
        shape = {{0, 1, 1, -2}};
    else if (wave == "square")
        shape = {{0, 0.5, 1, 0}, {0.5, 1, -1, 0}};
    else if (wave == "triangle")
        shape = {{0, 0.25, 0, 4}, {0.25, 0.75, 2, -4}, {0.75, 1, -4, 4}};
    else if (wave == "sawtriangle")
        shape = {{0, 0.25, -1, 6}, {0.25, 0.75, 1, -2}, {0.75, 1, -5, 6}};
    else if (wave == "pulse")
        shape = {{0, 1 - width, -1, 0}, {1 - width, 1, 1, 0}};
    else
        throw std::invalid_argument("naive shape: no waveform " + std::string(wave));
    std::erase_if(shape, [](const Piece &p) { return !(p.to > p.from); });
    return shape;
}

double naive_value(const std::vector<Piece> &shape, double phase)
{
    const Piece &p = piece_at(shape, phase);
    return p.offset + p.slope * phase;
}

double synced_value(const std::vector<Piece> &shape, double ratio, double u)
{
    const double slave = ratio * u;
    return naive_value(shape, slave - std::floor(slave));
}

Series synced_series(std::string_view wave, double ratio, unsigned harmonics, double width)
{
    Series c(harmonics + 1, 0.0);
    const std::complex<double> i(0, 1);
    for_each_synced_piece(naive_shape(wave, width), ratio, [&](double u0, double u1, double a, double b) {
        c[0] += a * (u1 - u0) + b * (u1 * u1 - u0 * u0) / 2;
        for (unsigned k = 1; k <= harmonics; ++k) {
            // An antiderivative of (a + b u) e^{-i w u}: e^{-i w u} (i (a + b u) / w + b / w^2).
            const double w = kTwoPi * k;
            const auto at = [&](double u) { return turn(k, u) * (i * (a + b * u) / w + b / (w * w)); };
            c[k] += at(u1) - at(u0);
        }
    });
    return c;
}

double synced_ac_energy(std::string_view wave, double ratio, double width)
{
    double mean = 0, square = 0;
    for_each_synced_piece(naive_shape(wave, width), ratio, [&](double u0, double u1, double a, double b) {
        mean += a * (u1 - u0) + b * (u1 * u1 - u0 * u0) / 2;
        square += a * a * (u1 - u0) + a * b * (u1 * u1 - u0 * u0) + b * b * (u1 * u1 * u1 - u0 * u0 * u0) / 3;
    });
    return square - mean * mean;
}

Series integrated_series(const std::function<double(double)> &signal, const std::vector<double> &breaks,
                         unsigned harmonics)
{
    static const Rule rule = gauss_legendre16();
    std::vector<double> edges{0.0};
    edges.insert(edges.end(), breaks.begin(), breaks.end());
    edges.push_back(1.0);
    Series c(harmonics + 1, 0.0);
    // Sub-intervals of at most half a cycle of the top harmonic, where the
    // 16-point rule is exact far below double precision's own rounding.
    const double longest = 0.5 / std::max(1u, harmonics);
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
        const double lo = edges[e], hi = edges[e + 1];
        if (!(hi > lo))
            continue;
        const auto parts = static_cast<std::size_t>(std::ceil((hi - lo) / longest));
        const double h = (hi - lo) / static_cast<double>(parts);
        for (std::size_t s = 0; s < parts; ++s) {
            const double centre = lo + (static_cast<double>(s) + 0.5) * h;
            for (std::size_t q = 0; q < rule.node.size(); ++q) {
                const double u = centre + rule.node[q] * h / 2;
                const double v = signal(u) * rule.weight[q] * h / 2;
                const std::complex<double> z = turn(1, u);
                std::complex<double> zk = 1;
                for (unsigned k = 0; k <= harmonics; ++k) {
                    c[k] += v * zk;
                    zk *= z;
                }
            }
        }
    }
    return c;
}

Series modulated_series(std::string_view wave, double carrier, double depth, unsigned harmonics, double width)
{
    const std::vector<Piece> shape = naive_shape(wave, width);
    const double q = carrier;
    const auto phase = [&](double u) { return q * u + depth * std::sin(kTwoPi * u); };
    // The read phase turns back where its derivative q + 2 pi depth cos(2 pi u)
    // is 0; between those turning points it is monotone, and every level where
    // the shape has a corner or a jump is crossed at most once.
    std::vector<double> turns{0.0};
    const double c = -q / (kTwoPi * depth);
    if (depth != 0 && std::abs(c) < 1) {
        const double t = std::acos(c) / kTwoPi;
        turns.push_back(t);
        turns.push_back(1 - t);
    }
    turns.push_back(1.0);
    std::vector<double> breaks;
    for (std::size_t t = 0; t + 1 < turns.size(); ++t) {
        const double lo = turns[t], hi = turns[t + 1];
        const double a = phase(lo), b = phase(hi);
        for (double j = std::floor(std::min(a, b)); j <= std::max(a, b); ++j)
            for (const Piece &p : shape) {
                const double level = j + p.from;
                if (level > std::min(a, b) && level < std::max(a, b))
                    breaks.push_back(root([&](double u) { return phase(u) - level; }, lo, hi));
            }
        if (t + 1 < turns.size() - 1)
            breaks.push_back(hi);
    }
    std::sort(breaks.begin(), breaks.end());
    // Each smooth piece is read on the branch its midpoint lies on, so that a
    // quadrature node next to a jump never rounds onto the jump's other side.
    const auto signal = [&](double u) {
        const auto next = std::upper_bound(breaks.begin(), breaks.end(), u);
        const double lo = next == breaks.begin() ? 0.0 : *(next - 1);
        const double hi = next == breaks.end() ? 1.0 : *next;
        const double mid = phase(lo + (hi - lo) / 2);
        const double j = std::floor(mid);
        const Piece &p = piece_at(shape, mid - j);
        return p.offset + p.slope * (phase(u) - j);
    };
    return integrated_series(signal, breaks, harmonics);
}

Series swung_pulse_series(double ratio, double width, double swing, unsigned harmonics)
{
    if (!(ratio > kTwoPi * std::abs(swing)))
        throw std::invalid_argument("swung pulse: the edge would not move monotonically");
    const auto w = [&](double u) { return width + swing * std::sin(kTwoPi * u); };
    std::vector<double> breaks;
    for (double j = 0; j < ratio; ++j) {
        const double start = j / ratio, end = std::min((j + 1) / ratio, 1.0);
        if (j > 0)
            breaks.push_back(start);
        // The slave's phase less the edge's: rising through 0 at the edge.
        const auto edge = [&](double u) { return ratio * u - j - (1 - w(u)); };
        if (edge(start) < 0 && edge(end) > 0)
            breaks.push_back(root(edge, start, end));
    }
    std::sort(breaks.begin(), breaks.end());
    // Constant on each piece: its value is the one at the piece's midpoint.
    const auto signal = [&](double u) {
        const auto next = std::upper_bound(breaks.begin(), breaks.end(), u);
        const double lo = next == breaks.begin() ? 0.0 : *(next - 1);
        const double hi = next == breaks.end() ? 1.0 : *next;
        const double mid = lo + (hi - lo) / 2;
        const double slave = ratio * mid;
        return slave - std::floor(slave) < 1 - w(mid) ? -1.0 : 1.0;
    };
    return integrated_series(signal, breaks, harmonics);
}

double series_energy(const Series &c, unsigned first, unsigned last)
{
    double e = 0;
    for (unsigned k = first; k <= last && k < c.size(); ++k)
        e += 2 * std::norm(c[k]);
    return e;
}

std::vector<double> synthesise_series(const Series &c, double first, double step, std::size_t length)
{
    std::vector<double> x(length);
    for (std::size_t n = 0; n < length; ++n) {
        const double u = first + static_cast<double>(n) * step;
        const std::complex<double> z = std::conj(turn(1, u));  // e^{+2 pi i u}
        std::complex<double> sum = 0;
        for (std::size_t k = c.size() - 1; k >= 1; --k)
            sum = (sum + c[k]) * z;
        x[n] = c[0].real() + 2 * sum.real();
    }
    return x;
}

}  // namespace fidelity
