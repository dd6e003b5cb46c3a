// The four-point (cubic Lagrange) read of a table between points index + 1
// and index + 2, in a fixed mix of single and double precision steps.
//
// Written once for every path: the scalar evaluators run it on float and
// double, the block forms on the compiler's generic vectors of them (four or
// eight lanes), each lane with exactly the scalar operations.
#pragma once

#include "numeric/lanes.h"
#include "numeric/split.h"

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

// A table with its points per cycle: a wavetable of the banks (2048) or of
// the fine set, in the same layout of one guard point before
// the cycle and two after it.
struct t_ondavi_tableref {
    const float *points;
    unsigned int size;
};

// The read at a single-precision phase, as every read of the banks, or at a
// double-precision one, as the fine set's (the split says why).
template <typename Phase>
inline float ondavi_lookup4(t_ondavi_tableref table, Phase phase)
{
    const t_ondavi_split split = ondavi_phasesplit(phase, table.size);
    return ondavi_interp4(table.points, split.index, split.fraction);
}
