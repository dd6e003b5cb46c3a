// The numbers every layer of ondavi~ shares: the table layout, the harmonic
// steps, the phase bias, and the types of the functions that evaluate a
// waveform, sum a series and give a sine.  Nothing here knows the host.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- constants

// Points per cycle of every table.
inline constexpr unsigned ONDAVI_TABSIZE = 2048;
// Stored points: one guard point before phase 0 and two after the cycle, so a
// four-point read at any index 0..2047 stays inside the array and never wraps.
inline constexpr unsigned ONDAVI_TABPOINTS = ONDAVI_TABSIZE + 3;
// Harmonics added from one wavetable to the next.  Eight keeps the nearest
// table within four harmonics of any count, so an exact evaluator never sums
// more than four harmonics directly (two for the odd-harmonic series).
inline constexpr unsigned ONDAVI_HARMSTEP = 8;

// The default maximum number of harmonics; the banks reach exactly this far.
// It can be changed at build time with -DONDAVI_MAXHARMONICS=x (a multiple of
// ONDAVI_HARMSTEP), as the setup banner tells the user.
#ifndef ONDAVI_MAXHARMONICS
#define ONDAVI_MAXHARMONICS 1104
#endif
static_assert(ONDAVI_MAXHARMONICS > 0 && ONDAVI_MAXHARMONICS % ONDAVI_HARMSTEP == 0,
              "ONDAVI_MAXHARMONICS must be a positive multiple of 8");
inline constexpr unsigned ONDAVI_NTABLES = ONDAVI_MAXHARMONICS / ONDAVI_HARMSTEP;

// 3 * 2^19.  Adding it to a phase in [-2^19, 2^19) puts the sum in
// [2^20, 2^21), where a double's last bit is worth exactly 2^-32: the upper
// 32 bits of the sum then hold the integer part and the lower 32 bits the
// fraction, so the phase splits and wraps without floor() or any conversion.
inline constexpr double ONDAVI_WRAPBIAS = 1572864.0;
// The upper 32 bits of ONDAVI_WRAPBIAS's representation.
inline constexpr uint32_t ONDAVI_WRAPBIAS_HIGH = 0x41380000u;

// ---------------------------------------------------------------- types

// One output sample from (harmonic count, phase in cycles, pulse width).
typedef float (*t_wavefunc)(unsigned int n, float phase, float width);
// The same on the fine table set, whose reads take the phase in double
// precision.
typedef float (*t_finewavefunc)(unsigned int n, double phase, float width);
// One series' scaled sum over harmonics first..last at a phase in cycles.
typedef float (*t_partialfunc)(unsigned int first, unsigned int last, float phase);
// sin(2*pi*phase), in double precision.
typedef double (*t_sinfunc)(float phase);
