// The sine of the table build, the same bits on every platform.
//
// The wavetable banks and the sine table are built from sin(2*pi*x) of the
// math library, and Linux (glibc 2.36, on x86-64, arm64 and armhf alike) is
// where the expected signals come from.  Other math libraries (Windows'
// among them) round some of those sines differently by a unit in the last
// place, and every sample built from them moves with it.  These functions
// give glibc 2.36's bits without using any math library:
// - a correctly rounded sine (a quick double-precision evaluation, and a
//   double-double one where the quick result lies too close to a rounding
//   boundary to decide), and
// - the recorded arguments of the table build where glibc's sin or sinf
//   rounds the other way (a generated table, regenerated on Linux with
//   glibc 2.36 by the project's libsine tool).
// Only +, -, * and / of IEEE 754 double precision are used, so build with
// -ffp-contract=off (no fused multiply-add) and never with fast-math options, on
// SSE2 or any other strict double arithmetic (not the x87).
#pragma once

#include <cstdint>

// Valid for |x| <= ONDAVI_LIBSINE_LIMIT (the build's arguments stay below
// 2*pi*1104*2049/2048, about 6940).  Outside it, and for NaN and infinity,
// the result is a NaN, so that a wider use shows at once.
inline constexpr double ONDAVI_LIBSINE_LIMIT = 65536.0;

// glibc 2.36's sin(x) on every argument of the table build; the correctly
// rounded sine elsewhere in the range.
double ondavi_libsin(double x);
// glibc 2.36's sinf(x) on every angle of the sine table; the correctly
// rounded single-precision sine elsewhere in the range.
float ondavi_libsinf(float x);

// The correctly rounded sines themselves, without the recorded exceptions
// (for the tool that records them, and for tests).
double ondavi_crsin(double x);
float ondavi_crsinf(float x);

// How ondavi_crsin reached its result, for the tool and tests.
enum class t_ondavi_sinpath { small, quick, accurate, undecided, outside };
double ondavi_crsin_path(double x, t_ondavi_sinpath &path);

// One recorded argument where glibc differs from the correctly rounded sine.
struct t_ondavi_sinexception {
    uint64_t argument;  // the bits of the argument
    uint64_t result;    // the bits of glibc's result (a float's in the low 32 bits for sinf)
};
