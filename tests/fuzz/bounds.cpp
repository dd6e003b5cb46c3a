// Bounds on the evaluators' output, derived from the series and from the
// arithmetic the evaluators perform.  Nothing here is measured: a bound is
// the sum of the terms below, each proved in its comment, so an output
// beyond it is a fault of the code and not of the bound.
//
// Notation: u = 2^-24, the unit roundoff of single precision.  a_k is the
// scaled coefficient of harmonic k of a series (|a_k| below), S_n(x) the
// series cut off after harmonic n, evaluated with exact sines, and
// A[lo, hi] = sum of |a_k| over the series' harmonics in lo..hi.
//
// 1. The truncated series themselves (the Gibbs overshoot), for every n, x:
//    saw/rsaw, a_k = (2/pi)/k: the partial sums s_n(t) = sum sin(kt)/k lie
//      in [0, Si(pi)] for t in (0, pi) (Fejer-Jackson-Gronwall; Si(pi) =
//      int_0^pi sin(t)/t dt = 1.8519370520, the limit of the Gibbs peak) and
//      are odd in t, so |S_n| <= (2/pi) Si(pi) = 1.17898.  Two partial sums
//      have the same sign at every t, so any block of consecutive harmonics
//      s_hi - s_lo is bounded by Si(pi) as well.
//    square, a_k = (4/pi)/k over odd k: with m odd terms,
//      o(t) = sum_{j<=m} sin((2j-1)t)/(2j-1) = int_0^t sin(2mu)/(2 sin u) du.
//      On [0, pi/2] write 1/sin u = 1/u + r(u), 0 <= r(u) <= 1 - 2/pi:
//      the 1/u part is Si(2mt)/2 in [0, Si(pi)/2], the r part at most
//      (1/2) int_0^{pi/2} r = (1/2) ln(4/pi).  o is symmetric about pi/2 and
//      odd, so |S_n| <= (4/pi)(Si(pi) + ln(4/pi))/2 = 1.33276 (the true
//      supremum, 4/pi at n = 1, is below it).
//    triangle, a_k = (8/pi^2)/k^2 over odd k: absolutely convergent,
//      |S_n| <= (8/pi^2) sum_odd 1/k^2 = 1.
//    sawtriangle = triangle - saw series: |S_n| <= 1 + 1.17898.
//    A block of consecutive harmonics is a difference of two partial sums:
//    at most min(A[lo, hi], 2 G), G the bound above (Si(pi)·2/pi for saw).
//
// 2. The wavetables.  Table g holds T_g = fl(fl(P_g) + T_{g-1}), P_g the
//    double partial sum of harmonics 8g+1..8g+8 at a grid phase, where
//    k * phase is exact (k(j-1) < 2^24 over 2048).  Each step adds at most
//    u |P_g| + u |T_g| (+ 1e-14 for the double sum and the math library's
//    sine) to the error E_g of the previous table, so every point satisfies
//    |T| <= min(G, A[1, m]) + E(m): table_bound().
//
// 3. The four-point read.  The cubic Lagrange weights on the middle
//    interval sum in magnitude to 1 + f(1 - f) <= 5/4 = L (the Lebesgue
//    constant), so |read| <= L max|point|.  The single-precision steps of
//    the read (e, g, h, X, each of at most four points with small factors)
//    and the final rounding add less than 8u max|point|; 64u is used.
//    The read of a sampled harmonic sin(2 pi k x) at spacing h = 1/2048
//    differs from the harmonic by at most (2 pi k h)^4 (9/16)/4! (the
//    Lagrange remainder, |(t+1)t(t-1)(t-2)| <= 9/16 on [0, 1]), and never by
//    more than 1 + L.  Summed over a table's harmonics this is I(m).
//    The phase split reads at the phase reduced to one cycle within 2^-35
//    cycles (fraction rounded to float, 2^-32 grid); the table's slope is at
//    most 2 pi sum k |a_k|, which gives the term slope(m).
//
// 4. The sine source for the direct terms.  Sine table point j is
//    sinf(angle_j), the angle summed in float from a = fl(2 pi/2048): after
//    at most 2050 additions it is off by at most 2050 (2^-22 + u a), and
//    sinf by an ulp: every point lies within 5e-4 of sin(2 pi (j-1)/2048).
//    The read multiplies that by at most L, adds its own remainder (k = 1,
//    below 1e-11) and rounding: |sin4(x) - sin(2 pi x)| <= 6.3e-4 = delta,
//    and |sin4| <= L (1 + 8u) always.  A direct term's argument is
//    fl(k x), off by at most u |k x| cycles, so a term deviates from
//    a_k sin(2 pi k x) by at most |a_k| min(2.26, delta + 2 pi u k |x|).
//
// 5. An exact evaluator returns fl(B +- D), B the read of the nearest table
//    M and D the direct sum over R (the harmonics between N and M).  Two
//    bounds hold, and the smaller is used:
//      (a) |B| + |D| <= L T(M)(1 + 64u) + L (1 + 8u) A[R]
//      (b) |S_N(x)| + |B - S_M(x)| + |D - (S_N - S_M)(x)|
//          <= G + I(M) + L E(M) + slope(M) + min(2.26 A[R], delta A[R] +
//             2 pi u |x| sum_R k |a_k|) + rounding
//    (a) is tight for large M, where the read of the top harmonics is
//    crude; (b) is tight for small M, where the read is near exact.  Both
//    are widened by 4u and 4u (L T + 1.26 A[R]) for the roundings of D and
//    of the sum B +- D.
//    An approximate evaluator returns its table's read: (a) and (b) with
//    R empty.  The pulse is fl(fl(R2 - R1) + o) with o = fl(fl(0.5 - w)(-2)):
//    |pulse| <= ((|R1| + |R2|)(1 + u) + 2 |0.5 - w| (1 + u)^2)(1 + u), R1, R2
//    bounded as a falling saw at the phase and at fl(phase + w).  For w in
//    [-2, 3] the offset alone reaches 5.
#include "bounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fuzz {

const Evaluator evaluators[12] = {
    {"saw", ondavi_saw, Series::saw, true, false},
    {"rsaw", ondavi_rsaw, Series::saw, true, false},
    {"square", ondavi_square, Series::square, true, false},
    {"triangle", ondavi_triangle, Series::triangle, true, false},
    {"sawtriangle", ondavi_sawtriangle, Series::sawtriangle, true, false},
    {"pulse", ondavi_pulse, Series::saw, true, true},
    {"saw_aprox", ondavi_saw_aprox, Series::saw, false, false},
    {"rsaw_aprox", ondavi_rsaw_aprox, Series::saw, false, false},
    {"square_aprox", ondavi_square_aprox, Series::square, false, false},
    {"triangle_aprox", ondavi_triangle_aprox, Series::triangle, false, false},
    {"sawtriangle_aprox", ondavi_sawtriangle_aprox, Series::sawtriangle, false, false},
    {"pulse_aprox", ondavi_pulse_aprox, Series::saw, false, true},
};

const Evaluator *find_evaluator(t_wavefunc fn)
{
    for (const Evaluator &e : evaluators)
        if (e.fn == fn)
            return &e;
    return nullptr;
}

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double u = 0x1p-24;
constexpr double si_pi = 1.8519370519824662;  // int_0^pi sin(t)/t dt
constexpr double lebesgue = 1.25;
constexpr double sine_point_error = 5e-4;
constexpr double delta = 6.3e-4;
constexpr double term_deviation_cap = 2.26;  // |sin4| + |sin| <= L(1 + 8u) + 1
constexpr double split_shift = 0x1p-35;      // cycles

constexpr unsigned kmax = max_bounded_n + 16;

double coefficient(Series s, unsigned k)
{
    const double kd = k;
    switch (s) {
    case Series::saw:
        return (2 / pi) / kd;
    case Series::square:
        return k % 2 ? (4 / pi) / kd : 0.0;
    case Series::triangle:
        return k % 2 ? (8 / (pi * pi)) / (kd * kd) : 0.0;
    case Series::sawtriangle:
        return (2 / pi) / kd + (k % 2 ? (8 / (pi * pi)) / (kd * kd) : 0.0);
    }
    return 0.0;
}

double gibbs(Series s)
{
    const double saw = (2 / pi) * si_pi;
    switch (s) {
    case Series::saw:
        return saw;
    case Series::square:
        return (4 / pi) * (si_pi + std::log(4 / pi)) / 2;
    case Series::triangle:
        return 1.0;
    case Series::sawtriangle:
        return 1.0 + saw;
    }
    return 0.0;
}

// Per-harmonic sums over k = 1..n, index n, for each series.
struct Sums {
    std::vector<double> coef;         // sum |a_k|
    std::vector<double> kcoef;        // sum k |a_k|
    std::vector<double> interp;       // sum |a_k| min(1 + L, (pi k / 1024)^4 (9/16) / 24)
    std::vector<double> table_error;  // E(m) at index m (multiples of 8 only)
};
Sums sums[4];

Sums &of(Series s) { return sums[static_cast<int>(s)]; }

double range(const std::vector<double> &prefix, unsigned lo, unsigned hi)
{
    if (lo > hi)
        return 0.0;
    return prefix[hi] - prefix[lo - 1];
}

double block_sum_bound(Series s, unsigned lo, unsigned hi) { return std::min(range(of(s).coef, lo, hi), 2 * gibbs(s)); }

// The nearest-table rule and the floor rule, restated from their
// definitions: the top harmonic of the table each kind of evaluator reads.
unsigned nearest_top(unsigned n)
{
    const long a = std::lrint(static_cast<float>(n) * 0.125f);
    if (a > static_cast<long>(ONDAVI_NTABLES))
        return ONDAVI_MAXHARMONICS;
    if (a == 0)
        return ONDAVI_HARMSTEP;
    return ONDAVI_HARMSTEP * static_cast<unsigned>(a);
}

unsigned floor_top(unsigned n)
{
    const unsigned q = std::min(n / ONDAVI_HARMSTEP, ONDAVI_NTABLES);
    return ONDAVI_HARMSTEP * std::max(q, 1u);
}

// The harmonics an exact evaluator sums directly for n: [lo, hi], possibly
// empty.
struct Range {
    unsigned lo, hi;
};
Range direct_range(unsigned n, unsigned top)
{
    if (n > top)
        return {top + 1, n};
    if (n < top)
        return {n + 1, top};
    return {1, 0};
}

// A table read (R empty) or an exact evaluation (R the direct terms).
double evaluation_bound(Series s, unsigned top, Range r, double x)
{
    const Sums &t = of(s);
    const double table = table_bound(s, top);
    const double a_r = range(t.coef, r.lo, r.hi);
    const double bound_a = lebesgue * table * (1 + 64 * u) + lebesgue * (1 + 8 * u) * a_r;
    const double terms =
        std::min(term_deviation_cap * a_r, delta * a_r + 2 * pi * u * std::fabs(x) * range(t.kcoef, r.lo, r.hi));
    const double bound_b = gibbs(s) + t.interp[top] + lebesgue * t.table_error[top] +
                           2 * pi * t.kcoef[top] * split_shift + terms + 64 * u * table;
    return std::min(bound_a, bound_b) * (1 + 4 * u) + 4 * u * (lebesgue * table + 1.26 * a_r) + 1e-9;
}

double series_bound(Series s, bool exact, unsigned n, double x)
{
    if (!exact)
        return evaluation_bound(s, floor_top(n), {1, 0}, x);
    const unsigned top = nearest_top(n);
    return evaluation_bound(s, top, direct_range(n, top), x);
}

// Two falling saws read at x1 and x2, and the offset 2 |0.5 - w|.
double pulse_bound(bool exact, unsigned n, double x1, double x2, double offset)
{
    const double r1 = series_bound(Series::saw, exact, n, x1);
    const double r2 = series_bound(Series::saw, exact, n, x2);
    return ((r1 + r2) * (1 + u) + offset * (1 + u) * (1 + u)) * (1 + u);
}

}  // namespace

void init_bounds()
{
    for (Series s : {Series::saw, Series::square, Series::triangle, Series::sawtriangle}) {
        Sums &t = of(s);
        t.coef.assign(kmax + 1, 0.0);
        t.kcoef.assign(kmax + 1, 0.0);
        t.interp.assign(kmax + 1, 0.0);
        for (unsigned k = 1; k <= kmax; ++k) {
            const double a = coefficient(s, k);
            const double w = std::pow(pi * k / 1024.0, 4) * (9.0 / 16.0) / 24.0;
            t.coef[k] = t.coef[k - 1] + a;
            t.kcoef[k] = t.kcoef[k - 1] + a * k;
            t.interp[k] = t.interp[k - 1] + a * std::min(1 + lebesgue, w);
        }
        // E(m), built table by table as the banks are.
        t.table_error.assign(kmax + 1, 0.0);
        double e = 0.0;
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g) {
            const unsigned lo = 8 * g + 1, hi = 8 * g + 8;
            const double partial = block_sum_bound(s, lo, hi);
            const double sum = std::min(gibbs(s), t.coef[hi]) + e + partial * u;
            e += u * partial + (g ? u * sum : 0.0) + 1e-14;
            t.table_error[hi] = e;
        }
    }
}

double table_bound(Series s, unsigned m) { return std::min(gibbs(s), of(s).coef[m]) + of(s).table_error[m]; }

double sine_source_error() { return delta; }

double sine_point_bound() { return sine_point_error; }

double result_bound(const Evaluator &e, unsigned n, float phase, float width)
{
    if (!e.pulse)
        return series_bound(e.series, e.exact, n, phase);
    const float shifted = phase + width;
    return pulse_bound(e.exact, n, phase, shifted, 2 * std::fabs(0.5 - static_cast<double>(width)));
}

double block_bound(const Evaluator &e, unsigned max_n)
{
    // The widest phases involved: [0, 1] for the read, [-2, 4] for the
    // pulse's shifted read; the width furthest from 0.5 is -2.  The running
    // maximum over the counts is computed once per evaluator.
    static std::vector<double> worst[12];
    std::vector<double> &w = worst[&e - evaluators];
    if (w.empty()) {
        double m = 0.0;
        for (unsigned n = 0; n <= max_bounded_n; ++n) {
            m = std::max(m, e.pulse ? pulse_bound(e.exact, n, 1.0, 4.0, 5.0) : series_bound(e.series, e.exact, n, 1.0));
            w.push_back(m);
        }
    }
    return w[std::min(max_n, max_bounded_n)];
}

unsigned direct_terms_limit(const Evaluator &e, unsigned n)
{
    if (!e.exact)
        return 0;
    const bool odd = e.series == Series::square || e.series == Series::triangle;
    unsigned limit;
    if (n <= 3) {
        static constexpr unsigned every[] = {8, 7, 6, 5}, odd_only[] = {4, 3, 3, 2};
        limit = odd ? odd_only[n] : every[n];
    } else if (n <= 1108) {
        limit = odd ? 2 : 4;
    } else {
        limit = odd ? (n - 1105) / 2 + 1 : n - 1104;
    }
    return e.pulse ? 2 * limit : limit;
}

}  // namespace fuzz
