// The four-point (cubic Lagrange) read of a table between points index + 1
// and index + 2, in a fixed mix of single and double precision steps.
//
// Written once for every path: the scalar evaluators run it on float and
// double, the block forms on the compiler's generic vectors of them (four or
// eight lanes), each lane with exactly the scalar operations.
#pragma once

#include "numeric/lanes.h"
#include "numeric/split.h"

// The single-precision constant 0.1666667 (1/6), widened.  The value is the
// float nearest 0.1666667, not the double nearest 1/6: the read is fixed to
// the bit with this one.
inline constexpr double ONDAVI_SIXTH = static_cast<double>(0.1666667f);

// The single-precision steps from the four points y0..y3 and the fraction:
// e and x, which with y1 and the fraction are all the double steps need.
template <class F>
struct t_ondavi_interp {
    F e, x;
};
template <class F>
[[gnu::always_inline]] inline t_ondavi_interp<F> ondavi_interp_single(F y0, F y1, F y2, F y3, F fraction)
{
    const F e = y2 - y1;
    const F g = (y3 - y0) - 3.0f * e;
    const F h = (y3 + 2.0f * y0) - 3.0f * y1;
    return {e, fraction * g + h};
}

// The double-precision steps (D the double lanes of F's width) and the one
// rounding back to single precision.
template <class D, class F>
[[gnu::always_inline]] inline F ondavi_interp_double(F fraction, F e, F x, F y1)
{
    const D f = ondavi_convert<D>(fraction);
    const D y = ondavi_convert<D>(e) - ((1.0 - f) * ondavi_convert<D>(x)) * ONDAVI_SIXTH;
    return ondavi_convert<F>(ondavi_convert<D>(y1) + f * y);
}

// The scalar read at a split phase.
inline float ondavi_interp4(const float *table, unsigned int index, float fraction)
{
    const float *p = table + index;
    const t_ondavi_interp<float> s = ondavi_interp_single(p[0], p[1], p[2], p[3], fraction);
    return ondavi_interp_double<double>(fraction, s.e, s.x, p[1]);
}

inline float ondavi_lookup4(const float *table, float phase)
{
    const t_ondavi_split split = ondavi_phasesplit(phase);
    return ondavi_interp4(table, split.index, split.fraction);
}
