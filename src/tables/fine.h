// The fine table set: the four banks' partial sums on longer tables, for the
// instances that ask for it ([ondavi~ -fine ...], "fine 1").
//
// A four-point read of a table is clean while the table has many points per
// cycle of its top harmonic; the banks' 2048 points give a 711-harmonic table
// fewer than three, and the low notes that read it are the grittiest part of
// the range.  The fine set gives every table enough points per cycle of its
// top harmonic (below), on sizes that are powers of two from 2048 to
// ONDAVI_FINE_MAXSIZE, read by the same split and four-point read with the
// table's own size and a double-precision phase.  Tables for which 2048
// points are enough are the banks' own (the same pointers); the others are
// built once, when the first instance asks for the set, and freed with the
// last one that reads it.
//
// Each point of a fine table is the series' scaled sum of harmonics 1 to
// 8(g + 1) at phase (j - 1)/size, accumulated in double precision in
// increasing k with the partial sums' own terms and rounded once to
// single precision.  Its sines come from one table of the longest fine
// table's size M (16384), correctly rounded by the project's own sine on the
// first quarter cycle and completed by the sine's symmetries: harmonic k at
// point n of a table of that size reads entry k n mod M, the sine of its
// phase, so no argument is rounded on the way and no math library is asked.
// The values are the same on every platform.
#pragma once

#include "numeric/constants.h"
#include "numeric/interp.h"
#include "numeric/terms.h"

#include <cstddef>

// Points per cycle of a table's top harmonic that the fine set gives at
// least, up to its longest tables of ONDAVI_FINE_MAXSIZE points.  The error
// of the four-point read grows with the eighth power of harmonic over
// points, and with the harmonics' amplitudes: the series whose amplitudes
// fall as 1/k (saw, square, sawtriangle) need 22 for the saw to stay below
// -120 dB wherever 16384 points give it that many, the triangle's, falling
// as 1/k^2, 6 for -130 dB, as measured in the real Pd.
inline constexpr unsigned ONDAVI_FINE_MAXSIZE = 16384;
constexpr unsigned ondavi_finecyclepoints(t_ondavi_series series)
{
    return series == t_ondavi_series::triangle ? 6 : 22;
}

// Points per cycle of fine table g of a series: the smallest power of two
// from 2048 up with that many points per cycle of harmonic 8(g + 1), at most
// ONDAVI_FINE_MAXSIZE.
constexpr unsigned ondavi_finesize(t_ondavi_series series, unsigned g)
{
    const unsigned wanted = ondavi_finecyclepoints(series) * ONDAVI_HARMSTEP * (g + 1);
    unsigned size = ONDAVI_TABSIZE;
    while (size < wanted && size < ONDAVI_FINE_MAXSIZE)
        size *= 2;
    return size;
}
// Fine table g is a table of its own (not the bank's).
constexpr bool ondavi_fineowned(t_ondavi_series series, unsigned g)
{
    return ondavi_finesize(series, g) > ONDAVI_TABSIZE;
}
// Its stored points: the cycle and the three guard points.
constexpr unsigned ondavi_finepoints(t_ondavi_series series, unsigned g) { return ondavi_finesize(series, g) + 3; }

// The bytes the fine set holds beyond the banks while it exists.
constexpr size_t ondavi_finebytes()
{
    size_t bytes = 4 * ONDAVI_NTABLES * sizeof(float *);
    for (unsigned b = 0; b < 4; ++b)
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
            if (const auto series = static_cast<t_ondavi_series>(b); ondavi_fineowned(series, g))
                bytes += size_t{ondavi_finepoints(series, g)} * sizeof(float);
    return bytes;
}

// The fine banks, one per series, as the banks: ONDAVI_NTABLES tables each,
// table g holding harmonics 1 .. 8(g + 1).  Null while no instance reads them.
extern float **ondavi_fine_sawwave_table;
extern float **ondavi_fine_triangle_table;
extern float **ondavi_fine_square_table;
extern float **ondavi_fine_sawtriangle_table;

// ---------------------------------------------------------------- lifetime

// Instances that read the fine set; it exists while this is above 0.
extern int ondavi_fine_count;

// One more reader: the first builds the set (the banks must exist).  False,
// with one error line, the count unchanged and nothing held, when the host
// runs out of memory: the instance then goes on with the banks.
bool ondavi_fine_acquire();
// One reader less: the last frees the set.
void ondavi_fine_release();

// How the last build of the fine set went, for tests and benchmarks.
struct t_ondavi_finereport {
    unsigned threads = 0;  // threads that filled tables
    double fill_ms = 0;    // from the sines to the last table point
};
extern t_ondavi_finereport ondavi_finereport;

// Fills every owned table of the four fine banks, which must be obtained
// already, and points the others at the banks' tables.  Its scratch comes
// from the host; false (nothing filled, nothing held) when there is none.
bool ondavi_fillfine();
