// The exact evaluators: the nearest wavetable, corrected by direct summation
// to exactly harmonics 1 .. N of the series.
#include "waves/exact.h"
#include "waves/evaluators.h"

using t_series = t_ondavi_series;

float ondavi_saw(unsigned int n, float phase, float) { return -ondavi_exact<t_series::saw, false>(n, phase); }
float ondavi_rsaw(unsigned int n, float phase, float) { return ondavi_exact<t_series::saw, false>(n, phase); }
float ondavi_square(unsigned int n, float phase, float) { return ondavi_exact<t_series::square, false>(n, phase); }
float ondavi_triangle(unsigned int n, float phase, float) { return ondavi_exact<t_series::triangle, false>(n, phase); }
float ondavi_sawtriangle(unsigned int n, float phase, float)
{
    return ondavi_exact<t_series::sawtriangle, false>(n, phase);
}
float ondavi_pulse(unsigned int n, float phase, float width) { return ondavi_exactpulse<false>(n, phase, width); }
