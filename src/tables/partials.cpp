// The harmonic series' partial sums.
//
// Each term takes its sine from the current source (the math library while
// the banks are built, the sine table afterwards) at the single-precision
// product k * phase, unreduced: the source's phase split wraps it.  Terms are
// accumulated in double precision in increasing k, scaled, and rounded to
// single precision once.
#include "ondavi.h"

namespace {

constexpr double two_over_pi = 0.6366197723675814;
constexpr double four_over_pi = 1.2732395447351628;
constexpr double eight_over_pi2 = 0.8105694691387022;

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

// sin/k, the sawtooth and square term.
inline double ondavi_sawterm(unsigned k, double sine)
{
    return (1.0 / static_cast<double>(k)) * sine;
}

// sigma(k) * sin/k^2, the triangle term, k^2 formed in single precision;
// sigma is -1 for k = 3 mod 4 and +1 otherwise.
inline double ondavi_triangleterm(unsigned k, float kf, double sine)
{
    const double t = sine / static_cast<double>(kf * kf);
    return k % 4 == 3 ? -t : t;
}

}  // namespace

float ondavi_sawwavepart(unsigned int first, unsigned int last, float phase)
{
    double sum = 0.0;
    ondavi_visit<1>(first, last, phase,
                    [&](unsigned k, float, double s) { sum += ondavi_sawterm(k, s); });
    return static_cast<float>(sum * two_over_pi);
}

float ondavi_squarepart(unsigned int first, unsigned int last, float phase)
{
    double sum = 0.0;
    ondavi_visit<2>(first, last, phase,
                    [&](unsigned k, float, double s) { sum += ondavi_sawterm(k, s); });
    return static_cast<float>(sum * four_over_pi);
}

float ondavi_trianglepart(unsigned int first, unsigned int last, float phase)
{
    double sum = 0.0;
    ondavi_visit<2>(first, last, phase,
                    [&](unsigned k, float kf, double s) { sum += ondavi_triangleterm(k, kf, s); });
    return static_cast<float>(sum * eight_over_pi2);
}

// The triangle (odd k) plus the rising sawtooth, from one sine per harmonic:
// ((4/pi) T - S) * 2/pi equals (8/pi^2) T - (2/pi) S.
float ondavi_sawtrianglepart(unsigned int first, unsigned int last, float phase)
{
    double triangle = 0.0, saw = 0.0;
    ondavi_visit<1>(first, last, phase, [&](unsigned k, float kf, double s) {
        if (k % 2 == 1)
            triangle += ondavi_triangleterm(k, kf, s);
        saw += ondavi_sawterm(k, s);
    });
    return static_cast<float>((triangle * four_over_pi - saw) * two_over_pi);
}
