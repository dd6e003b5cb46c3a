// The residual tables' build.
//
// The kernel h is sampled on a grid four times finer than the table's rows
// and integrated twice by Simpson's rule: S, the band-limited step, at the
// rows and half-way between them, and I, the integral of S, at the rows.
// Both are divided by the integral of h over its whole support, so that the
// step rises to exactly 1.  The step residual is then S less the naive step,
// the ramp residual I less the naive ramp.  Everything is in double
// precision and rounded to single once, at the end.
#include "tables/residuals.h"

#include "numeric/host.h"
#include "numeric/libsine.h"

#include <cmath>
#include <cstddef>

float *ondavi_step_residual = nullptr;
float *ondavi_ramp_residual = nullptr;

namespace {

constexpr double pi = 3.141592653589793;
// Cut at 0.5 - 3/64 of the sample rate: exact in binary.
constexpr double cut = 0.453125;
// pi * sqrt(8): a Kaiser main lobe of half width 3 / (2 * 32) cycles.
constexpr double beta = 8.885765876316732;
constexpr int half = ONDAVI_RESIDUAL_HALF;
constexpr int rows = ONDAVI_RESIDUAL_OVERSAMPLE;
// Grid points from -half to +half, one per row step.
constexpr int grid = 2 * half * rows + 1;

// The modified Bessel function I0 by its series, a fixed number of terms
// (the last ones far below a unit in the last place for x up to beta).
double bessel_i0(double x)
{
    const double q = 0.25 * x * x;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 40; ++k) {
        term = term * q / (static_cast<double>(k) * static_cast<double>(k));
        sum = sum + term;
    }
    return sum;
}

// The kernel at t samples from its centre (|t| <= half), up to a constant
// factor (the division by the total comes later).
double kernel(double t, double window_scale)
{
    const double r = t / half;
    const double inside = 1.0 - r * r;
    const double window = bessel_i0(beta * std::sqrt(inside > 0.0 ? inside : 0.0)) * window_scale;
    if (t == 0.0)
        return 2.0 * cut * window;
    const double x = pi * 2.0 * cut * t;
    return ondavi_crsin(x) / (pi * t) * window;
}

struct t_integrals {
    double *step;  // S at the grid points
    double *ramp;  // I at the grid points
};

// S and I at every grid point, unnormalised; returns the integral of h.
double integrate(const t_integrals &out)
{
    const double window_scale = 1.0 / bessel_i0(beta);
    const double row = 1.0 / rows, fine = row / 4.0;
    double s = 0.0, i = 0.0;
    double h0 = kernel(-half, window_scale);
    out.step[0] = 0.0;
    out.ramp[0] = 0.0;
    for (int g = 1; g < grid; ++g) {
        const double t0 = -half + static_cast<double>(g - 1) * row;
        const double h1 = kernel(t0 + fine, window_scale);
        const double h2 = kernel(t0 + 2.0 * fine, window_scale);
        const double h3 = kernel(t0 + 3.0 * fine, window_scale);
        const double h4 = kernel(-half + static_cast<double>(g) * row, window_scale);
        const double s_mid = s + fine / 3.0 * (h0 + 4.0 * h1 + h2);
        const double s_end = s_mid + fine / 3.0 * (h2 + 4.0 * h3 + h4);
        i = i + row / 6.0 * (s + 4.0 * s_mid + s_end);
        s = s_end;
        out.step[g] = s;
        out.ramp[g] = i;
        h0 = h4;
    }
    return s;
}

void fill(const t_integrals &in, double total)
{
    for (int j = 0; j < ONDAVI_RESIDUAL_ROWS; ++j)
        for (int k = 0; k < ONDAVI_RESIDUAL_TAPS; ++k) {
            const int g = k * rows + j;  // t = k - half + j / rows
            const double t = -half + static_cast<double>(g) / rows;
            const bool after = k >= half;  // the event lies at or before this tap
            const double step = in.step[g] / total - (after ? 1.0 : 0.0);
            const double ramp = in.ramp[g] / total - (after ? t : 0.0);
            ondavi_step_residual[j * ONDAVI_RESIDUAL_TAPS + k] = static_cast<float>(step);
            ondavi_ramp_residual[j * ONDAVI_RESIDUAL_TAPS + k] = static_cast<float>(ramp);
        }
}

constexpr size_t tablebytes = ONDAVI_RESIDUAL_POINTS * sizeof(float);
constexpr size_t gridbytes = grid * sizeof(double);

}  // namespace

bool ondavi_makeresiduals()
{
    ondavi_step_residual = static_cast<float *>(ondavi_host_getbytes(tablebytes));
    ondavi_ramp_residual = static_cast<float *>(ondavi_host_getbytes(tablebytes));
    const t_integrals work{static_cast<double *>(ondavi_host_getbytes(gridbytes)),
                           static_cast<double *>(ondavi_host_getbytes(gridbytes))};
    const bool room = ondavi_step_residual && ondavi_ramp_residual && work.step && work.ramp;
    if (room)
        fill(work, integrate(work));
    if (work.step)
        ondavi_host_freebytes(work.step, gridbytes);
    if (work.ramp)
        ondavi_host_freebytes(work.ramp, gridbytes);
    if (!room)
        ondavi_freeresiduals();
    return room;
}

void ondavi_freeresiduals()
{
    if (ondavi_step_residual)
        ondavi_host_freebytes(ondavi_step_residual, tablebytes);
    if (ondavi_ramp_residual)
        ondavi_host_freebytes(ondavi_ramp_residual, tablebytes);
    ondavi_step_residual = nullptr;
    ondavi_ramp_residual = nullptr;
}
