// The arithmetic shared by the exact evaluators: one nearest-table read and
// the direct correction to N harmonics.
#pragma once

#include "numeric/interp.h"
#include "tables/banks.h"
#include "waves/tablechoice.h"

// Table value at the phase, corrected from its top harmonic to N.  Odd marks
// the series of odd harmonics: their excess harmonics start at the first odd
// number above N, so harmonic N itself always stays.
template <t_partialfunc Partial, bool Odd>
inline float ondavi_corrected(const float *table, unsigned int top, unsigned int n, float phase)
{
    const float base = ondavi_lookup4(table, phase);
    if (n > top)
        return base + Partial(top + 1, n, phase);  // top + 1 is odd
    if (n < top) {
        const unsigned int first = Odd && n % 2 == 1 ? n + 2 : n + 1;
        return base - Partial(first, top, phase);
    }
    return base;
}

template <float ***Bank, t_partialfunc Partial, bool Odd>
inline float ondavi_exact(unsigned int n, float phase)
{
    const t_ondavi_table table = ondavi_nearesttable(n);
    return ondavi_corrected<Partial, Odd>((*Bank)[table.index], table.top, n, phase);
}
