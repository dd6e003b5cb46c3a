// Which wavetable of a bank serves a harmonic count N.
//
// The exact evaluators take the nearest table and correct it by direct
// summation (at most four harmonics for N from 4 to 1108); the approximate
// ones take the table with the most harmonics not above N and stop there.
//
// The block forms choose a table once per count and do it in integers, with
// no call into the math library and no dependence on the rounding mode: the
// two rules ending in _of below, equal to the evaluators' for every count
// (the block forms' tests meet every count from 0 to 1200 and far beyond).
#pragma once

#include "numeric/constants.h"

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

// The direct terms that correct a table holding harmonics 1 .. top to N, as
// ondavi_corrected applies them: add (+1) or take off (-1) the terms first,
// first + step, ... last; 0 for none.  The odd series step by 2, and their
// excess starts at the first odd number above N, so harmonic N itself stays
// (an empty range takes off nothing).  For the block forms, which run the
// terms themselves.
struct t_ondavi_correction {
    int direction;
    unsigned int first, last, step;
};

inline t_ondavi_correction ondavi_correction(unsigned int top, unsigned int n, bool odd)
{
    const unsigned int step = odd ? 2 : 1;
    if (n > top)
        return {1, top + 1, n, step};
    const unsigned int first = odd && n % 2 == 1 ? n + 2 : n + 1;
    if (n < top && first <= top)
        return {-1, first, top, step};
    return {0, 0, 0, step};
}

// ondavi_nearesttable in integers.  Below 2^24 the float of N and N / 8 are
// exact, and N / 8 rounds to nearest with halves to even; from 2^24 up both
// give a far beyond the bank, which keeps the last table.
inline t_ondavi_table ondavi_nearesttable_of(unsigned int n)
{
    const unsigned int q = n >> 3, r = n & 7u;
    const unsigned int up = r > 4 || (r == 4 && (q & 1u)) ? 1 : 0;
    return ondavi_tableofcount(static_cast<long>(q + up));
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

// ondavi_floortable in integers: min(max(N / 8, 1), 138) - 1 (from 2^24 up,
// where the float of N rounds, both give the last table).
inline unsigned int ondavi_floortable_of(unsigned int n)
{
    const unsigned int groups = n >> 3;
    return (groups < 1 ? 1 : groups > ONDAVI_NTABLES ? ONDAVI_NTABLES : groups) - 1;
}
