// The approximate evaluators: one wavetable read at constant cost, holding
// the harmonics of the table with the most harmonics not above N (at least 8,
// at most 1104), without any direct summation; and their twins on the fine
// set.
#include "waves/approximate.h"
#include "waves/evaluators.h"
#include "waves/finewave.h"

using t_series = t_ondavi_series;
using t_shape = t_ondavi_shape;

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

float ondavi_saw_aprox_fine(unsigned int n, double phase, float width)
{
    return ondavi_finevalue<t_series::saw, t_shape::negated, true>(n, phase, width);
}
float ondavi_rsaw_aprox_fine(unsigned int n, double phase, float width)
{
    return ondavi_finevalue<t_series::saw, t_shape::plain, true>(n, phase, width);
}
float ondavi_square_aprox_fine(unsigned int n, double phase, float width)
{
    return ondavi_finevalue<t_series::square, t_shape::plain, true>(n, phase, width);
}
float ondavi_triangle_aprox_fine(unsigned int n, double phase, float width)
{
    return ondavi_finevalue<t_series::triangle, t_shape::plain, true>(n, phase, width);
}
float ondavi_sawtriangle_aprox_fine(unsigned int n, double phase, float width)
{
    return ondavi_finevalue<t_series::sawtriangle, t_shape::plain, true>(n, phase, width);
}
float ondavi_pulse_aprox_fine(unsigned int n, double phase, float width)
{
    return ondavi_finevalue<t_series::saw, t_shape::pulse, true>(n, phase, width);
}
