// The signal routine's per-sample arithmetic, shared by its plain path and
// by the first pass of its block path, so that both compute it one way.
#pragma once

#include "numeric/constants.h"

#include <bit>
#include <cmath>
#include <cstdint>

// The phase in [0, 1) that a biased accumulator A stands for.  While A lies
// in [2^20, 2^21) a double's last bit is worth 2^-32, so A's lower 32 bits
// are the phase's fraction in units of 2^-32: putting the bias's own upper
// word back and subtracting the bias leaves exactly that fraction.  This is
// phase - floor(phase) without floor(), and it is defined for every double
// (outside the range, or for inf and NaN, it still lands in [0, 1)).
inline double ondavi_wrapbits(uint64_t a)
{
    const uint64_t biased = (uint64_t{ONDAVI_WRAPBIAS_HIGH} << 32) | (a & 0xffffffffu);
    return std::bit_cast<double>(biased) - ONDAVI_WRAPBIAS;
}

inline double ondavi_wrap(double a) { return ondavi_wrapbits(std::bit_cast<uint64_t>(a)); }

// The harmonic count for quotient q = limit / f: q truncated, capped by the
// maximum.  The cap is applied in double, where both values are exact, so a
// huge quotient (a frequency far below 1 Hz) gives the maximum and nothing
// overflows.  A negative or NaN quotient (a negative or NaN limit) gives 0
// rather than reaching a conversion to unsigned that would be undefined.
inline unsigned int ondavi_harmoniccount(float q, unsigned int maximum)
{
    if (!(q >= 0.0f))
        return 0u;
    return static_cast<unsigned int>(std::fmin(std::trunc(static_cast<double>(q)), maximum));
}
