// The arithmetic of the approximate evaluators: one read of the table with
// the most harmonics not above N, or two for the pulse.
#pragma once

#include "numeric/interp.h"
#include "tables/banks.h"
#include "waves/tablechoice.h"

template <t_ondavi_series S, bool Fine>
inline float ondavi_aprox(unsigned int n, t_ondavi_phase<Fine> phase)
{
    return ondavi_lookup4(ondavi_seriestable<Fine>(S, ondavi_floortable(n)), phase);
}

// Two reads of one table, `width` apart; see ondavi_exactpulse.
template <bool Fine>
inline float ondavi_pulseaprox(unsigned int n, t_ondavi_phase<Fine> phase, float width)
{
    const t_ondavi_tableref table = ondavi_seriestable<Fine>(t_ondavi_series::saw, ondavi_floortable(n));
    const float a = ondavi_lookup4(table, phase);
    const float b = ondavi_lookup4(table, phase + width);
    const float difference = b - a;
    return difference + (0.5f - width) * -2.0f;
}
