// The residual tables' build.
//
// The kernel h is sampled (from its centre out: it is even) on a grid four
// times finer than the table's rows and integrated twice by Simpson's rule: S, the band-limited step, at the
// rows and half-way between them, and I, the integral of S, at the rows.
// Both are divided by the integral of h over its whole support, so that the
// step rises to exactly 1.  The step residual is then S less the naive step,
// the ramp residual I less the naive ramp.  Everything is in double
// precision and rounded to single once, at the end.
#include "tables/residuals.h"

#include "numeric/host.h"
#include "numeric/libsine.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>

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

// Kernel samples per table row: Simpson's rule twice over, on a grid four
// times finer than the rows.
constexpr int fine_steps = 4;
// The kernel's samples from its centre out to its edge (it is even).
constexpr int kernel_points = half * rows * fine_steps + 1;

// 1 / k^2, for the Bessel series.
constexpr auto inverse_squares = [] {
    std::array<double, 32> r{};
    for (int k = 1; k < 32; ++k)
        r[static_cast<size_t>(k)] = 1.0 / (static_cast<double>(k) * static_cast<double>(k));
    return r;
}();

// The modified Bessel function I0 by its series, a fixed number of terms
// (the last ones far below a unit in the last place for x up to beta).
double bessel_i0(double x)
{
    const double q = 0.25 * x * x;
    double term = 1.0, sum = 1.0;
    for (size_t k = 1; k < inverse_squares.size(); ++k) {
        term = term * q * inverse_squares[k];
        sum = sum + term;
    }
    return sum;
}

// The kernel at t samples from its centre (0 <= t <= half), up to a
// constant factor (the division by the total comes later).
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
    double *kernel;  // kernel_points samples, from the centre out
    double *step;    // S at the grid points
    double *ramp;    // I at the grid points
};

// S and I at every grid point, unnormalised; returns the integral of h.
double integrate(const t_integrals &out)
{
    const double window_scale = 1.0 / bessel_i0(beta);
    const double row = 1.0 / rows, fine = row / fine_steps;
    for (int m = 0; m < kernel_points; ++m)
        out.kernel[m] = kernel(static_cast<double>(m) * fine, window_scale);
    // The sample m fine steps from the left edge.
    auto h = [&](int m) {
        const int from_centre = m - (kernel_points - 1);
        return out.kernel[from_centre < 0 ? -from_centre : from_centre];
    };
    double s = 0.0, i = 0.0;
    out.step[0] = 0.0;
    out.ramp[0] = 0.0;
    for (int g = 1; g < grid; ++g) {
        const int m = (g - 1) * fine_steps;
        const double s_mid = s + fine / 3.0 * (h(m) + 4.0 * h(m + 1) + h(m + 2));
        const double s_end = s_mid + fine / 3.0 * (h(m + 2) + 4.0 * h(m + 3) + h(m + 4));
        i = i + row / 6.0 * (s + 4.0 * s_mid + s_end);
        s = s_end;
        out.step[g] = s;
        out.ramp[g] = i;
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
    for (float *table : {ondavi_step_residual, ondavi_ramp_residual})
        for (int p = 0; p < ONDAVI_RESIDUAL_POINTS - ONDAVI_RESIDUAL_TAPS; ++p)
            table[ONDAVI_RESIDUAL_POINTS + p] = table[p + ONDAVI_RESIDUAL_TAPS] - table[p];
}

constexpr size_t tablebytes = ONDAVI_RESIDUAL_SIZE * sizeof(float);
constexpr size_t gridbytes = grid * sizeof(double);
constexpr size_t kernelbytes = kernel_points * sizeof(double);

}  // namespace

bool ondavi_makeresiduals()
{
    ondavi_step_residual = static_cast<float *>(ondavi_host_getbytes(tablebytes));
    ondavi_ramp_residual = static_cast<float *>(ondavi_host_getbytes(tablebytes));
    const t_integrals work{static_cast<double *>(ondavi_host_getbytes(kernelbytes)),
                           static_cast<double *>(ondavi_host_getbytes(gridbytes)),
                           static_cast<double *>(ondavi_host_getbytes(gridbytes))};
    const bool room = ondavi_step_residual && ondavi_ramp_residual && work.kernel && work.step && work.ramp;
    if (room)
        fill(work, integrate(work));
    if (work.kernel)
        ondavi_host_freebytes(work.kernel, kernelbytes);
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
