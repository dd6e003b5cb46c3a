// The approximate evaluators: one wavetable read at constant cost, holding
// the harmonics of the table with the most harmonics not above N (at least 8,
// at most 1104), without any direct summation.
#include "numeric/interp.h"
#include "tables/banks.h"
#include "waves/evaluators.h"
#include "waves/tablechoice.h"

namespace {

inline float ondavi_aprox(float **bank, unsigned int n, float phase)
{
    return ondavi_lookup4(bank[ondavi_floortable(n)], phase);
}

}  // namespace

float ondavi_saw_aprox(unsigned int n, float phase, float) { return -ondavi_aprox(ondavi_sawwave_table, n, phase); }

float ondavi_rsaw_aprox(unsigned int n, float phase, float) { return ondavi_aprox(ondavi_sawwave_table, n, phase); }

float ondavi_square_aprox(unsigned int n, float phase, float) { return ondavi_aprox(ondavi_square_table, n, phase); }

float ondavi_triangle_aprox(unsigned int n, float phase, float)
{
    return ondavi_aprox(ondavi_triangle_table, n, phase);
}

float ondavi_sawtriangle_aprox(unsigned int n, float phase, float)
{
    return ondavi_aprox(ondavi_sawtriangle_table, n, phase);
}

// Two reads of one table, `width` apart; see ondavi_pulse.
float ondavi_pulse_aprox(unsigned int n, float phase, float width)
{
    const float *table = ondavi_sawwave_table[ondavi_floortable(n)];
    const float a = ondavi_lookup4(table, phase);
    const float b = ondavi_lookup4(table, phase + width);
    const float difference = b - a;
    return difference + (0.5f - width) * -2.0f;
}
