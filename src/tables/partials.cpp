// The harmonic series' partial sums.
//
// Each term takes its sine from the current source (the math library while
// the banks are built, the sine table afterwards) at the single-precision
// product k * phase, unreduced: the source's phase split wraps it.  Terms are
// accumulated in double precision in increasing k, scaled, and rounded to
// single precision once.
#include "tables/partials.h"

#include "numeric/terms.h"
#include "tables/sine.h"

namespace {

using namespace ondavi_terms;

// Calls term(k, kf, sine) for k = first, first + step, ... up to last, in
// that order.  Written so that a last near UINT_MAX cannot wrap k around.
template <unsigned Step, typename Term>
void ondavi_visit(unsigned first, unsigned last, float phase, Term term)
{
    if (first > last)
        return;
    for (unsigned k = first;; k += Step) {
        const float kf = static_cast<float>(k);
        term(k, kf, ondavi_sin(kf * phase));
        if (last - k < Step)
            break;
    }
}

inline double ondavi_sawterm(unsigned k, double sine) { return sawterm(reciprocal(k), sine); }

inline double ondavi_triangleterm(unsigned k, float kf, double sine)
{
    return triangleterm(k % 4 == 3, squared(kf), sine);
}

}  // namespace

float ondavi_sawwavepart(unsigned int first, unsigned int last, float phase)
{
    double sum = 0.0;
    ondavi_visit<1>(first, last, phase, [&](unsigned k, float, double s) { sum += ondavi_sawterm(k, s); });
    return sawsum(sum);
}

float ondavi_squarepart(unsigned int first, unsigned int last, float phase)
{
    double sum = 0.0;
    ondavi_visit<2>(first, last, phase, [&](unsigned k, float, double s) { sum += ondavi_sawterm(k, s); });
    return squaresum(sum);
}

float ondavi_trianglepart(unsigned int first, unsigned int last, float phase)
{
    double sum = 0.0;
    ondavi_visit<2>(first, last, phase, [&](unsigned k, float kf, double s) { sum += ondavi_triangleterm(k, kf, s); });
    return trianglesum(sum);
}

// The triangle (odd k) plus the rising sawtooth, from one sine per harmonic.
float ondavi_sawtrianglepart(unsigned int first, unsigned int last, float phase)
{
    double triangle = 0.0, saw = 0.0;
    ondavi_visit<1>(first, last, phase, [&](unsigned k, float kf, double s) {
        if (k % 2 == 1)
            triangle += ondavi_triangleterm(k, kf, s);
        saw += ondavi_sawterm(k, s);
    });
    return sawtrianglesum(triangle, saw);
}
