// The approximate evaluators: one wavetable read at constant cost, holding
// the harmonics of the table with the most harmonics not above N (at least 8,
// at most 1104), without any direct summation; and their twins on the fine
// set.
#include "numeric/interp.h"
#include "tables/banks.h"
#include "waves/evaluators.h"
#include "waves/tablechoice.h"

namespace {

using t_series = t_ondavi_series;

template <t_series S, bool Fine>
inline float ondavi_aprox(unsigned int n, t_ondavi_phase<Fine> phase)
{
    return ondavi_lookup4(ondavi_seriestable<Fine>(S, ondavi_floortable(n)), phase);
}

// Two reads of one table, `width` apart; see ondavi_exactpulse.
template <bool Fine>
inline float ondavi_pulseaprox(unsigned int n, t_ondavi_phase<Fine> phase, float width)
{
    const t_ondavi_tableref table = ondavi_seriestable<Fine>(t_series::saw, ondavi_floortable(n));
    const float a = ondavi_lookup4(table, phase);
    const float b = ondavi_lookup4(table, phase + width);
    const float difference = b - a;
    return difference + (0.5f - width) * -2.0f;
}

}  // namespace

float ondavi_saw_aprox(unsigned int n, float phase, float) { return -ondavi_aprox<t_series::saw, false>(n, phase); }
float ondavi_rsaw_aprox(unsigned int n, float phase, float) { return ondavi_aprox<t_series::saw, false>(n, phase); }
float ondavi_square_aprox(unsigned int n, float phase, float)
{
    return ondavi_aprox<t_series::square, false>(n, phase);
}
float ondavi_triangle_aprox(unsigned int n, float phase, float)
{
    return ondavi_aprox<t_series::triangle, false>(n, phase);
}
float ondavi_sawtriangle_aprox(unsigned int n, float phase, float)
{
    return ondavi_aprox<t_series::sawtriangle, false>(n, phase);
}
float ondavi_pulse_aprox(unsigned int n, float phase, float width) { return ondavi_pulseaprox<false>(n, phase, width); }

float ondavi_saw_aprox_fine(unsigned int n, double phase, float)
{
    return -ondavi_aprox<t_series::saw, true>(n, phase);
}
float ondavi_rsaw_aprox_fine(unsigned int n, double phase, float)
{
    return ondavi_aprox<t_series::saw, true>(n, phase);
}
float ondavi_square_aprox_fine(unsigned int n, double phase, float)
{
    return ondavi_aprox<t_series::square, true>(n, phase);
}
float ondavi_triangle_aprox_fine(unsigned int n, double phase, float)
{
    return ondavi_aprox<t_series::triangle, true>(n, phase);
}
float ondavi_sawtriangle_aprox_fine(unsigned int n, double phase, float)
{
    return ondavi_aprox<t_series::sawtriangle, true>(n, phase);
}
float ondavi_pulse_aprox_fine(unsigned int n, double phase, float width)
{
    return ondavi_pulseaprox<true>(n, phase, width);
}
