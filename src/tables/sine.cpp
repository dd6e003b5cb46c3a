// The sine table and the two sine sources.
//
// The banks are computed with the math library's double sine; from then on
// every harmonic an evaluator sums directly takes its sine from the table,
// through the same four-point read the wavetables use.
//
// "The math library" means glibc 2.36's sin and sinf as they run on x86-64
// with FMA and AVX2 or on arm64: every table, and so every sample, is fixed
// to their bits.  Where the running library is that one it serves as it is,
// being the faster.  Anywhere else the project's own sines (ondavi_libsin,
// ondavi_libsinf) give the same bits: Windows' and Apple's libraries round some of the
// build's sines the other way, and so do other glibc versions, and glibc 2.36
// itself on an x86-64 without FMA, where it picks another implementation.
#include "tables/sine.h"

#include "numeric/host.h"
#include "numeric/interp.h"
#include "numeric/libsine.h"
#include "numeric/processor.h"

#include <cmath>
#if defined(__GLIBC__)
#include <cstring>
#include <gnu/libc-version.h>
#endif

float *ondavi_sin_table = nullptr;
t_sinfunc ondavi_sin = nullptr;

namespace {

#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__aarch64__) || defined(__arm__))
// glibc's own sin and sinf, asked for by their versioned names: a toolchain
// whose support library defines sin and sinf too (Zig's, linked in on arm64
// and 32-bit ARM) would otherwise bind the plain names to those, which round
// other arguments the other way.
extern "C" double ondavi_glibc_sin(double);
extern "C" float ondavi_glibc_sinf(float);
#if defined(__x86_64__)
__asm__(".symver ondavi_glibc_sin, sin@GLIBC_2.2.5");
__asm__(".symver ondavi_glibc_sinf, sinf@GLIBC_2.2.5");
#elif defined(__aarch64__)
__asm__(".symver ondavi_glibc_sin, sin@GLIBC_2.17");
__asm__(".symver ondavi_glibc_sinf, sinf@GLIBC_2.17");
#else
__asm__(".symver ondavi_glibc_sin, sin@GLIBC_2.4");
__asm__(".symver ondavi_glibc_sinf, sinf@GLIBC_2.4");
#endif
double libm_sin(double angle) { return ondavi_glibc_sin(angle); }
float libm_sinf(float angle) { return ondavi_glibc_sinf(angle); }
#else
double libm_sin(double angle) { return std::sin(angle); }
float libm_sinf(float angle) { return std::sin(angle); }  // std::sin(float) is sinf
#endif

}  // namespace

double ondavi_libm_sin(double angle) { return libm_sin(angle); }

bool ondavi_libm_is_reference()
{
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__aarch64__))
    if (std::strcmp(gnu_get_libc_version(), "2.36") != 0)
        return false;
#if defined(__x86_64__)
    // glibc's choice between its FMA and its SSE2 sine.
    const t_ondavi_cpu cpu = ondavi_cpu_features();
    return cpu.fma && cpu.avx2;
#else
    return true;
#endif
#else
    return false;
#endif
}

bool ondavi_sine_libm = ondavi_libm_is_reference();

double ondavi_sin_real(float phase)
{
    constexpr double twopi = 6.283185307179586;
    const double angle = static_cast<double>(phase) * twopi;
    return ondavi_sine_libm ? libm_sin(angle) : ondavi_libsin(angle);
}

double ondavi_sin_4point(float phase) { return ondavi_lookup4(ondavi_sin_table, phase); }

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
        ondavi_sin_table[j] = ondavi_sine_libm ? libm_sinf(angle) : ondavi_libsinf(angle);
        angle = angle + step;
    }
    return true;
}
