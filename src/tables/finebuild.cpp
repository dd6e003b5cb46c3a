// The fine set's build: every point of every owned fine table, as the fine
// set's header defines it, on up to four threads.
//
// Every fine table's points lie on the grid of the longest one, size M: point n of
// a table of size T is grid point n M / T.  So the build walks the grid once,
// each grid point summing harmonics 1 to 1104 of the four series in one pass
// (sawtriangle from the saw and triangle sums, square from the saw's odd
// terms) and writing, after each eighth harmonic, the point of every owned
// table g whose grid holds it.  The series are odd functions of the phase
// and the sine table is exactly odd (entry M - i is the negation of entry
// i), so the value at phase 1 - x is the exact negation of the value at x:
// only the grid points of the first half cycle are summed, the second half
// and the guard points are their mirror images.
//
// The grid points go out in chunks to whichever thread asks next; each
// point's value depends on nothing but its own sums, so the result is the
// same whatever the threads and the order.
#include "tables/banks.h"
#include "tables/fastbuild.h"
#include "tables/fastthreads.h"
#include "tables/fine.h"

#include "numeric/host.h"
#include "numeric/libsine.h"
#include "numeric/terms.h"

#include <atomic>
#include <chrono>
#include <new>

t_ondavi_finereport ondavi_finereport;

namespace {

using namespace ondavi_terms;

// The longest table's size.
constexpr unsigned ondavi_longest()
{
    unsigned size = ONDAVI_TABSIZE;
    for (const t_ondavi_bank &b : ondavi_banks)
        size =
            ondavi_finesize(b.series, ONDAVI_NTABLES - 1) > size ? ondavi_finesize(b.series, ONDAVI_NTABLES - 1) : size;
    return size;
}
constexpr unsigned ondavi_grid = ondavi_longest();
constexpr unsigned ondavi_gridmask = ondavi_grid - 1;
constexpr unsigned ondavi_gridhalf = ondavi_grid / 2;  // grid points 0 .. M/2 are summed
constexpr unsigned ondavi_maxk = ONDAVI_MAXHARMONICS;
static_assert((ondavi_grid & ondavi_gridmask) == 0, "the grid's size is a power of two");

// What every thread reads: the sines of the grid and the per-harmonic
// constants of the terms.
struct t_ondavi_finescratch {
    double sine[ondavi_grid];  // sin(2 pi i / M)
    double reciprocal[ondavi_maxk + 1];
    double squared[ondavi_maxk + 1];
};

// The quarter cycle from correctly rounded sines of i * 2 pi / M, the rest by
// the sine's symmetries, exactly: sin(pi - x) = sin x, sin(x + pi) = -sin x.
void ondavi_finesines(double *sine)
{
    constexpr double step = 6.283185307179586 / ondavi_grid;  // exact: a power of two
    constexpr unsigned quarter = ondavi_grid / 4;
    for (unsigned i = 0; i <= quarter; ++i)
        sine[i] = ondavi_crsin(static_cast<double>(i) * step);
    for (unsigned i = quarter + 1; i <= ondavi_gridhalf; ++i)
        sine[i] = sine[ondavi_gridhalf - i];
    for (unsigned i = ondavi_gridhalf + 1; i < ondavi_grid; ++i)
        sine[i] = -sine[i - ondavi_gridhalf];
}

void ondavi_fineconstants(t_ondavi_finescratch &s)
{
    ondavi_finesines(s.sine);
    for (unsigned k = 1; k <= ondavi_maxk; ++k) {
        s.reciprocal[k] = reciprocal(k);
        s.squared[k] = squared(static_cast<float>(k));
    }
}

// Writes the value at local point x (0 .. T/2) of a table of size T, and its
// mirror images: point T - x (the negation) and, for x = 0 and 1, the guard
// points at phases 1, -1/T and 1 + 1/T.  Point x is stored at index x + 1.
void ondavi_finestore(float *table, unsigned size, unsigned x, float v)
{
    table[x + 1] = v;
    if (x == 0)
        table[size + 1] = v;
    else if (x < size / 2)
        table[size - x + 1] = -v;
    if (x == 1) {
        table[0] = -v;
        table[size + 2] = v;
    }
}

// A series' value from the three sums (the sawtriangle's from the saw's and
// the triangle's), rounded once.
float ondavi_finevalue(t_ondavi_series series, double saw, double square, double triangle)
{
    switch (series) {
    case t_ondavi_series::saw:
        return sawsum(saw);
    case t_ondavi_series::square:
        return squaresum(square);
    case t_ondavi_series::triangle:
        return trianglesum(triangle);
    case t_ondavi_series::sawtriangle:
        break;
    }
    return sawtrianglesum(triangle, saw);
}

// Four grid points are summed together: independent chains of additions.
constexpr unsigned ondavi_lanes = 4;

struct t_ondavi_finesums {
    unsigned n[ondavi_lanes], index[ondavi_lanes];  // the points, and k n mod M for the last harmonic added
    double saw[ondavi_lanes], square[ondavi_lanes], triangle[ondavi_lanes];
};

// Harmonic k's terms at the four points into the sums; whether k is odd,
// and 3 mod 4 (the triangle's sign), known when compiled.
template <bool Odd, bool Negative>
[[gnu::always_inline]] inline void ondavi_addharmonic(const t_ondavi_finescratch &s, unsigned k, t_ondavi_finesums &z)
{
    for (unsigned l = 0; l < ondavi_lanes; ++l) {
        z.index[l] = (z.index[l] + z.n[l]) & ondavi_gridmask;
        const double sine = s.sine[z.index[l]];
        const double term = sawterm(s.reciprocal[k], sine);
        z.saw[l] += term;
        if constexpr (Odd) {
            z.square[l] += term;
            z.triangle[l] += triangleterm(Negative, s.squared[k], sine);
        }
    }
}

// Grid points n0 .. n0 + count - 1 (count up to ondavi_lanes) of the four
// fine banks.
void ondavi_finepoints(const t_ondavi_finescratch &s, unsigned n0, unsigned count)
{
    t_ondavi_finesums z{};
    for (unsigned l = 0; l < ondavi_lanes; ++l)
        z.n[l] = l < count ? n0 + l : n0;  // a missing lane repeats the first, and writes nothing
    static_assert(ONDAVI_HARMSTEP == 8, "the harmonics of a table are added eight at a time");
    for (unsigned g = 0; g < ONDAVI_NTABLES; ++g) {
        // Harmonics 8g + 1 .. 8g + 8: the odd ones at 1, 3, 5, 7, of which
        // 3 and 7 are 3 mod 4.
        const unsigned k = ONDAVI_HARMSTEP * g;
        ondavi_addharmonic<true, false>(s, k + 1, z);
        ondavi_addharmonic<false, false>(s, k + 2, z);
        ondavi_addharmonic<true, true>(s, k + 3, z);
        ondavi_addharmonic<false, false>(s, k + 4, z);
        ondavi_addharmonic<true, false>(s, k + 5, z);
        ondavi_addharmonic<false, false>(s, k + 6, z);
        ondavi_addharmonic<true, true>(s, k + 7, z);
        ondavi_addharmonic<false, false>(s, k + 8, z);
        // Every owned table g whose grid holds the point: a table of size T
        // holds the grid points that are multiples of M / T.
        for (const t_ondavi_bank &b : ondavi_banks) {
            if (!ondavi_fineowned(b.series, g))
                continue;
            const unsigned size = ondavi_finesize(b.series, g), stride = ondavi_grid / size;
            float *table = (*b.fine)[g];
            for (unsigned l = 0; l < count; ++l)
                if (z.n[l] % stride == 0)
                    ondavi_finestore(table, size, z.n[l] / stride,
                                     ondavi_finevalue(b.series, z.saw[l], z.square[l], z.triangle[l]));
        }
    }
}

// Grid points handed out this many at a time.
constexpr unsigned ondavi_chunk = 64;
constexpr unsigned ondavi_chunks = (ondavi_gridhalf + 1 + ondavi_chunk - 1) / ondavi_chunk;

struct t_ondavi_finework {
    const t_ondavi_finescratch *scratch;
    std::atomic<unsigned> next{0};
};

void ondavi_finesweep(void *context, unsigned)
{
    auto &work = *static_cast<t_ondavi_finework *>(context);
    for (unsigned c; (c = work.next.fetch_add(1, std::memory_order_relaxed)) < ondavi_chunks;) {
        const unsigned end = c * ondavi_chunk + ondavi_chunk < ondavi_gridhalf + 1 ? c * ondavi_chunk + ondavi_chunk
                                                                                   : ondavi_gridhalf + 1;
        for (unsigned n = c * ondavi_chunk; n < end; n += ondavi_lanes)
            ondavi_finepoints(*work.scratch, n, end - n < ondavi_lanes ? end - n : ondavi_lanes);
    }
}

}  // namespace

bool ondavi_fillfine()
{
    void *block = ondavi_host_getbytes(sizeof(t_ondavi_finescratch));
    if (!block)
        return false;
    using clock = std::chrono::steady_clock;
    const clock::time_point start = clock::now();
    auto *scratch = new (block) t_ondavi_finescratch;
    ondavi_fineconstants(*scratch);
    // The low counts read the banks' own tables.
    for (const t_ondavi_bank &b : ondavi_banks)
        for (unsigned g = 0; g < ONDAVI_NTABLES; ++g)
            if (!ondavi_fineowned(b.series, g))
                (*b.fine)[g] = (*b.bank)[g];

    t_ondavi_finework work;
    work.scratch = scratch;
    constexpr unsigned maxthreads = 4;
    const unsigned threads = ondavi_buildthreads() < maxthreads ? ondavi_buildthreads() : maxthreads;
    ondavi_fast::t_ondavi_thread others[maxthreads];
    unsigned count = 1;
    while (count < threads &&
           ondavi_fast::ondavi_startthread(others[count], ondavi_finesweep, &work, count, ondavi_buildmode.place))
        ++count;
    ondavi_finesweep(&work, 0);
    for (unsigned t = 1; t < count; ++t)
        ondavi_fast::ondavi_jointhread(others[t]);

    ondavi_finereport.threads = count;
    ondavi_finereport.fill_ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
    ondavi_host_freebytes(block, sizeof(t_ondavi_finescratch));
    return true;
}
