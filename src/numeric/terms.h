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
// double.  They live in terms.inc, which this namespace includes; the AVX2
// block forms include it again in their own AVX2 region (see numeric/lanes.h).

#include "numeric/terms.inc"

inline float sawsum(double sum) { return static_cast<float>(sawscale(sum)); }
inline float squaresum(double sum) { return static_cast<float>(squarescale(sum)); }
inline float trianglesum(double sum) { return static_cast<float>(trianglescale(sum)); }
inline float sawtrianglesum(double triangle, double saw) { return static_cast<float>(sawtrianglescale(triangle, saw)); }

}  // namespace ondavi_terms
