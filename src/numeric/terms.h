// One harmonic's term of each series, and the scale factors, in the exact
// arithmetic of the partial sums.
//
// Every path that sums a series uses these: the partial sums one term at a
// time, the fast table build a whole row of points at once, and the block
// forms (portable and AVX2) the direct terms of four lanes at once.  Keeping
// one definition keeps them to the same operations in the same precision, so
// that they agree to the bit.
#pragma once

// The four series, in the order their banks are obtained, filled and
// returned (tables/banks.h).
enum class t_ondavi_series : unsigned { saw, triangle, square, sawtriangle };

namespace ondavi_terms {

inline constexpr double two_over_pi = 0.6366197723675814;
inline constexpr double four_over_pi = 1.2732395447351628;
inline constexpr double eight_over_pi2 = 0.8105694691387022;

// 1/k, k converted exactly to double; the same double whether divided once
// per term or once per harmonic.
inline double reciprocal(unsigned k) { return 1.0 / static_cast<double>(k); }

// k^2 formed in single precision (exact for k up to 4096), widened.
inline double squared(float kf) { return static_cast<double>(kf * kf); }

// The terms and the scale steps are templates so that the fast build and the
// block forms can run them on vectors of doubles (GCC vector types: each lane
// the same IEEE operation as a scalar double); the partial sums run them on
// double.  Always inlined: the AVX2 code instantiates them too, and an AVX2
// copy emitted out of line could be the one the linker keeps for all.

// sin/k, the sawtooth and square term.
template <typename Real>
[[gnu::always_inline]] inline Real sawterm(double reciprocal, Real sine)
{
    return reciprocal * sine;
}

// sigma(k) * sin/k^2, the triangle term; sigma is -1 for k = 3 mod 4
// (`negative`) and +1 otherwise.
template <typename Real>
[[gnu::always_inline]] inline Real triangleterm(bool negative, double squared, Real sine)
{
    const Real t = sine / squared;
    return negative ? -t : t;
}

// The scaled sums, in double precision, before their one rounding to single.
template <typename Real>
[[gnu::always_inline]] inline Real sawscale(Real sum)
{
    return sum * two_over_pi;
}
template <typename Real>
[[gnu::always_inline]] inline Real squarescale(Real sum)
{
    return sum * four_over_pi;
}
template <typename Real>
[[gnu::always_inline]] inline Real trianglescale(Real sum)
{
    return sum * eight_over_pi2;
}
// ((4/pi) T - S) * 2/pi from the triangle sum T (odd k) and the saw sum S
// (every k); it equals (8/pi^2) T - (2/pi) S.
template <typename Real>
[[gnu::always_inline]] inline Real sawtrianglescale(Real triangle, Real saw)
{
    return (triangle * four_over_pi - saw) * two_over_pi;
}

// The scaled sum of series S from its sum over the series' own terms (and,
// for the sawtriangle, its triangle part's sum).
template <t_ondavi_series S, typename Real>
[[gnu::always_inline]] inline Real seriesscale(Real sum, Real triangle)
{
    if constexpr (S == t_ondavi_series::saw)
        return sawscale(sum);
    else if constexpr (S == t_ondavi_series::square)
        return squarescale(sum);
    else if constexpr (S == t_ondavi_series::triangle)
        return trianglescale(sum);
    else
        return sawtrianglescale(triangle, sum);
}

inline float sawsum(double sum) { return static_cast<float>(sawscale(sum)); }
inline float squaresum(double sum) { return static_cast<float>(squarescale(sum)); }
inline float trianglesum(double sum) { return static_cast<float>(trianglescale(sum)); }
inline float sawtrianglesum(double triangle, double saw)
{
    return static_cast<float>(sawtrianglescale(triangle, saw));
}

}  // namespace ondavi_terms
