// One harmonic's term of each series, and the scale factors, in the exact
// arithmetic of the partial sums.
//
// Every path that sums a series uses these: the partial sums one term at a
// time, the fast table build a whole row of points at once, and the block
// forms (portable and AVX2) the direct terms of four lanes at once.  Keeping
// one definition keeps them to the same operations in the same precision, so
// that they agree to the bit.
#pragma once

#include "numeric/constants.h"

// The four series, in the order their banks are obtained, filled and
// returned.
enum class t_ondavi_series : unsigned { saw, triangle, square, sawtriangle };

namespace ondavi_terms {

inline constexpr double two_over_pi = 0.6366197723675814;
inline constexpr double four_over_pi = 1.2732395447351628;
inline constexpr double eight_over_pi2 = 0.8105694691387022;

// 1/k, k converted exactly to double; the same double whether divided once
// per term or once per harmonic.
inline double reciprocal(unsigned k) { return 1.0 / static_cast<double>(k); }

// 1/k for the counts of the banks and a little beyond, divided once at
// compile time (correctly rounded, as the division at run time): the block
// forms take them once per harmonic count and block.
inline constexpr unsigned reciprocal_count = ONDAVI_MAXHARMONICS + 32;
struct t_reciprocals {
    double of[reciprocal_count];
};
inline constexpr t_reciprocals reciprocals = [] {
    t_reciprocals r{};
    for (unsigned k = 1; k < reciprocal_count; ++k)
        r.of[k] = 1.0 / static_cast<double>(k);
    return r;
}();
inline double reciprocalof(unsigned k) { return k < reciprocal_count ? reciprocals.of[k] : reciprocal(k); }

// k^2 formed in single precision (exact for k up to 4096), widened.
inline double squared(float kf) { return static_cast<double>(kf * kf); }

// The terms and the scale steps are templates so that the fast build and the
// block forms can run them on vectors of doubles (GCC vector types: each lane
// the same IEEE operation as a scalar double); the partial sums run them on
// double.  They live in an .inc beside this header, which this namespace
// includes; the block forms of each processor include it again in their own
// target region, as the lane templates.

#include "numeric/terms.inc"

inline float sawsum(double sum) { return static_cast<float>(sawscale(sum)); }
inline float squaresum(double sum) { return static_cast<float>(squarescale(sum)); }
inline float trianglesum(double sum) { return static_cast<float>(trianglescale(sum)); }
inline float sawtrianglesum(double triangle, double saw) { return static_cast<float>(sawtrianglescale(triangle, saw)); }

}  // namespace ondavi_terms
