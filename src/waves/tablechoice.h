// Which wavetable of a bank serves a harmonic count N.
//
// The exact evaluators take the nearest table and correct it by direct
// summation (at most four harmonics for N from 4 to 1108); the approximate
// ones take the table with the most harmonics not above N and stop there.
#pragma once

#include "ondavi.h"

#include <cmath>

struct t_ondavi_table {
    unsigned int index;  // 0 .. ONDAVI_NTABLES - 1
    unsigned int top;    // its highest harmonic, 8 (index + 1)
};

// The table for a = N/8 rounded, kept within the bank.
inline t_ondavi_table ondavi_tableofcount(long a)
{
    if (a > static_cast<long>(ONDAVI_NTABLES))
        return {ONDAVI_NTABLES - 1, ONDAVI_MAXHARMONICS};
    if (a == 0)
        return {0, ONDAVI_HARMSTEP};
    const auto count = static_cast<unsigned int>(a);
    return {count - 1, ONDAVI_HARMSTEP * count};
}

// Nearest table: N/8 rounded to nearest, ties to even (lrintf in the default
// rounding mode), kept within the bank.
inline t_ondavi_table ondavi_nearesttable(unsigned int n)
{
    return ondavi_tableofcount(lrintf(static_cast<float>(n) * 0.125f));
}

// Table of the approximate evaluators: floor(N/8), at least 1 and at most
// ONDAVI_NTABLES, minus one.
inline unsigned int ondavi_floortable(unsigned int n)
{
    const float q = std::floor(static_cast<float>(n) * 0.125f);
    const auto count =
        static_cast<unsigned int>(std::fmin(static_cast<double>(q), static_cast<double>(ONDAVI_NTABLES)));
    return count ? count - 1 : 0;
}
