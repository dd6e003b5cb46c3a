// The sine table and the two sine sources the partial sums take their sines
// from: the math library's while the banks are built, the table afterwards.
#pragma once

#include "numeric/constants.h"

extern float *ondavi_sin_table;  // ONDAVI_TABPOINTS points of sin(2*pi*x)
extern t_sinfunc ondavi_sin;     // current sine source

// Whether the running math library gives the sines every table is fixed to
// (glibc 2.36's on x86-64 with FMA and AVX2, or on arm64); ondavi_sine_libm
// starts as its answer and says which sine the build uses: the library's, or
// the project's own with the same bits.
bool ondavi_libm_is_reference();
extern bool ondavi_sine_libm;

double ondavi_sin_real(float phase);
// The running math library's own double sine of an angle in radians (on
// glibc, glibc's even where a toolchain's support library defines a sin of
// its own): what "testsine" shows as the real sine.
double ondavi_libm_sin(double angle);
double ondavi_sin_4point(float phase);
bool ondavi_makesintable();
