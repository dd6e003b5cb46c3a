// The exact evaluators: the nearest wavetable, corrected by direct summation
// to exactly harmonics 1 .. N of the series.
#include "waves/exact.h"
#include "waves/evaluators.h"

float ondavi_saw(unsigned int n, float phase, float)
{
    return -ondavi_exact<&ondavi_sawwave_table, ondavi_sawwavepart, false>(n, phase);
}

float ondavi_rsaw(unsigned int n, float phase, float)
{
    return ondavi_exact<&ondavi_sawwave_table, ondavi_sawwavepart, false>(n, phase);
}

float ondavi_square(unsigned int n, float phase, float)
{
    return ondavi_exact<&ondavi_square_table, ondavi_squarepart, true>(n, phase);
}

float ondavi_triangle(unsigned int n, float phase, float)
{
    return ondavi_exact<&ondavi_triangle_table, ondavi_trianglepart, true>(n, phase);
}

float ondavi_sawtriangle(unsigned int n, float phase, float)
{
    return ondavi_exact<&ondavi_sawtriangle_table, ondavi_sawtrianglepart, false>(n, phase);
}

// The pulse as the difference of two falling sawtooths `width` apart, plus
// the offset that puts its mean at 2 width - 1.  Both sawtooths are corrected
// to N harmonics from one and the same table.
float ondavi_pulse(unsigned int n, float phase, float width)
{
    const t_ondavi_table table = ondavi_nearesttable(n);
    const float r1 =
        ondavi_corrected<ondavi_sawwavepart, false>(ondavi_sawwave_table[table.index], table.top, n, phase);
    // Not wrapped: the lookups and the sine source's split wrap it.
    const float shifted = phase + width;
    const float r2 =
        ondavi_corrected<ondavi_sawwavepart, false>(ondavi_sawwave_table[table.index], table.top, n, shifted);
    const float difference = r2 - r1;
    return difference + (0.5f - width) * -2.0f;
}
