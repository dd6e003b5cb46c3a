// The exact evaluators: the nearest wavetable, corrected by direct summation
// to exactly harmonics 1 .. N of the series; and their twins on the fine set.
#include "waves/exact.h"
#include "waves/evaluators.h"
#include "waves/finewave.h"

using t_series = t_ondavi_series;
using t_shape = t_ondavi_shape;

float ondavi_saw(unsigned int n, float phase, float) { return -ondavi_exact<t_series::saw, false>(n, phase); }
float ondavi_rsaw(unsigned int n, float phase, float) { return ondavi_exact<t_series::saw, false>(n, phase); }
float ondavi_square(unsigned int n, float phase, float) { return ondavi_exact<t_series::square, false>(n, phase); }
float ondavi_triangle(unsigned int n, float phase, float) { return ondavi_exact<t_series::triangle, false>(n, phase); }
float ondavi_sawtriangle(unsigned int n, float phase, float)
{
    return ondavi_exact<t_series::sawtriangle, false>(n, phase);
}
float ondavi_pulse(unsigned int n, float phase, float width) { return ondavi_exactpulse<false>(n, phase, width); }

float ondavi_saw_fine(unsigned int n, double phase, float width)
{
    return ondavi_finevalue<t_series::saw, t_shape::negated, false>(n, phase, width);
}
float ondavi_rsaw_fine(unsigned int n, double phase, float width)
{
    return ondavi_finevalue<t_series::saw, t_shape::plain, false>(n, phase, width);
}
float ondavi_square_fine(unsigned int n, double phase, float width)
{
    return ondavi_finevalue<t_series::square, t_shape::plain, false>(n, phase, width);
}
float ondavi_triangle_fine(unsigned int n, double phase, float width)
{
    return ondavi_finevalue<t_series::triangle, t_shape::plain, false>(n, phase, width);
}
float ondavi_sawtriangle_fine(unsigned int n, double phase, float width)
{
    return ondavi_finevalue<t_series::sawtriangle, t_shape::plain, false>(n, phase, width);
}
float ondavi_pulse_fine(unsigned int n, double phase, float width)
{
    return ondavi_finevalue<t_series::saw, t_shape::pulse, false>(n, phase, width);
}
