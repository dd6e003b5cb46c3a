// The sine table and the two sine sources.
//
// The banks are computed with the math library's double sine; from then on
// every harmonic an evaluator sums directly takes its sine from the table,
// through the same four-point read the wavetables use.
#include "tables/sine.h"

#include "numeric/host.h"
#include "numeric/interp.h"

#include <cmath>

float *ondavi_sin_table = nullptr;
t_sinfunc ondavi_sin = nullptr;

double ondavi_sin_real(float phase)
{
    constexpr double twopi = 6.283185307179586;
    return std::sin(static_cast<double>(phase) * twopi);
}

double ondavi_sin_4point(float phase)
{
    return ondavi_lookup4(ondavi_sin_table, phase);
}

bool ondavi_makesintable()
{
    ondavi_sin_table = static_cast<float *>(ondavi_host_getbytes(ONDAVI_TABPOINTS * sizeof(float)));
    if (!ondavi_sin_table)
        return false;
    // The step is 2*pi/2048 in single precision and the angle is accumulated
    // in single precision too, starting one step before 0 for the guard point.
    // The sum drifts a little above (j - 1) * 2*pi/2048 (point 2049, phase 1,
    // is about 1.7e-5 rather than 0).  The drift is kept: every sample the
    // evaluators produce is fixed to the bit by this exact table.
    constexpr float step = static_cast<float>(6.283185307179586 / ONDAVI_TABSIZE);
    float angle = -step;
    for (unsigned j = 0; j < ONDAVI_TABPOINTS; ++j) {
        ondavi_sin_table[j] = std::sin(angle);  // the float overload: sinf
        angle = angle + step;
    }
    return true;
}
