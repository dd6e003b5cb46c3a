// The approximate evaluators: one wavetable read at constant cost, holding
// the harmonics of the table with the most harmonics not above N (at least 8,
// at most 1104), without any direct summation.
#include "waves/approximate.h"
#include "waves/evaluators.h"

using t_series = t_ondavi_series;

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
