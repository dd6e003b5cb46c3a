// The arithmetic shared by the exact evaluators: one nearest-table read and
// the direct correction to N harmonics.
#pragma once

#include "numeric/interp.h"
#include "tables/banks.h"
#include "waves/tablechoice.h"

// Table value at the phase, corrected from its top harmonic to N.  Odd marks
// the series of odd harmonics: their excess harmonics start at the first odd
// number above N, so harmonic N itself always stays.  The table is read at
// the phase as given (single precision for the banks, double for the fine
// set); the direct terms take it in single precision either way.
template <t_partialfunc Partial, bool Odd, typename Phase>
inline float ondavi_corrected(t_ondavi_tableref table, unsigned int top, unsigned int n, Phase phase)
{
    const float base = ondavi_lookup4(table, phase);
    const auto single = static_cast<float>(phase);
    if (n > top)
        return base + Partial(top + 1, n, single);  // top + 1 is odd
    if (n < top) {
        const unsigned int first = Odd && n % 2 == 1 ? n + 2 : n + 1;
        return base - Partial(first, top, single);
    }
    return base;
}

// The series' nearest table, of its bank or (Fine) of its fine bank.
template <t_ondavi_series S, bool Fine>
inline float ondavi_exact(unsigned int n, t_ondavi_phase<Fine> phase)
{
    constexpr t_ondavi_bank bank = ondavi_bankof(S);
    const t_ondavi_table table = ondavi_nearesttable(n);
    return ondavi_corrected<bank.partial, bank.odd>(ondavi_seriestable<Fine>(S, table.index), table.top, n, phase);
}

// The pulse as the difference of two falling sawtooths `width` apart, plus
// the offset that puts its mean at 2 width - 1.  Both sawtooths are corrected
// to N harmonics from one and the same table.
template <bool Fine>
inline float ondavi_exactpulse(unsigned int n, t_ondavi_phase<Fine> phase, float width)
{
    const t_ondavi_table nearest = ondavi_nearesttable(n);
    const t_ondavi_tableref table = ondavi_seriestable<Fine>(t_ondavi_series::saw, nearest.index);
    const float r1 = ondavi_corrected<ondavi_sawwavepart, false>(table, nearest.top, n, phase);
    // Not wrapped: the lookups and the sine source's split wrap it.
    const t_ondavi_phase<Fine> shifted = phase + width;
    const float r2 = ondavi_corrected<ondavi_sawwavepart, false>(table, nearest.top, n, shifted);
    const float difference = r2 - r1;
    return difference + (0.5f - width) * -2.0f;
}
