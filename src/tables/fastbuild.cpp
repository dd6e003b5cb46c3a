// The fast build of the four banks: the plain build's bits at a fraction of
// its cost.
//
// The plain build calls the math library's sine 6.8 million times.  Three
// facts keep every bit while doing far less:
// - The four banks need the same sine of the same harmonic k at the same
//   point j, so one "cell" (table group g, point j: harmonics 8g+1 .. 8g+8)
//   yields the uncumulated value of table g at point j in all four banks.
// - Point j lies at phase (j - 1)/2048, so with n = j - 1 the single-precision
//   argument k * phase is exactly m/2048 for the integer m = k*n (below 2^24):
//   the sine depends on m alone, and the 2.26 million (k, n) pairs of points
//   1 to 2050 have only about 0.68 million distinct m.
// - Points are independent; only the final accumulation of table g - 1 into
//   table g runs along g.
// Cells are visited in bands of c = g*n.  A cell's m = 8c + i*n (i = 1..8)
// then lies in a window [8C, 8C + 8W + 8N) for a band starting at C, which
// slides up with the bands: a ring indexed by m mod R holds the sines of the
// window.  Before a band's cells, the sines of the part of its window that
// no earlier band covered are computed, each m that any (k, n) pair needs
// once, in increasing m (the order in which the math library's sine runs
// fastest, even when the bands go down); which m are needed there a sieve
// finds, walking each k's multiples k*n with a cursor per k.
// The calling thread sweeps the bands upwards from 0; the next thread to
// start sweeps down from the top; each later one, and each whose fronts have
// met, takes over the upper half of the largest stretch of bands left and
// sweeps that upwards (a sweep that starts afresh computes one whole window).
// Threads take one band at a time under a lock, so they share the work evenly
// without any estimate of it, and a thread that starts late only takes fewer
// bands; only the sines near where two fronts meet are computed twice.
// Point 0 (n = -1) is one cell per group, from its own sines; finally one pass
// adds table g - 1 to table g, the plain build's single-precision addition.
#include "tables/fastbuild.h"

// The cells pass vectors of four doubles to and from the terms; every such
// function is inlined, so GCC's note that their calling convention depends
// on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#include "tables/terms.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

t_ondavi_buildmode ondavi_buildmode;
t_ondavi_buildreport ondavi_buildreport;

namespace {

using namespace ondavi_terms;

constexpr unsigned ondavi_lastn = ONDAVI_TABSIZE + 1;  // n of point 2050, phase 2049/2048
constexpr unsigned ondavi_maxk = ONDAVI_MAXHARMONICS;
constexpr unsigned ondavi_groups = ONDAVI_NTABLES;
constexpr unsigned ondavi_maxm = ondavi_maxk * ondavi_lastn;
// Bands of c = g*n, and the ring of sines that holds one band's window.
constexpr unsigned ondavi_bandwidth = 1024;
// Rounded up to whole words of the sieve's bits.
constexpr unsigned ondavi_window = (ONDAVI_HARMSTEP * (ondavi_bandwidth + ondavi_lastn) + 63) / 64 * 64;
constexpr unsigned ondavi_ringsize = 32768;
constexpr unsigned ondavi_ringmask = ondavi_ringsize - 1;
constexpr unsigned ondavi_bands = (ondavi_groups - 1) * ondavi_lastn / ondavi_bandwidth + 1;

static_assert(std::has_single_bit(ondavi_ringsize));
// Correctness, not only speed: the m of one band must fall in distinct slots.
static_assert(ondavi_ringsize >= ondavi_window, "a band's window of sines must fit in the ring");
// The sieve runs this far ahead of the sines, so that its loop over the
// harmonics runs once per four bands rather than once per band; its bits
// are a ring too, indexed by m mod ondavi_sievebits.
constexpr unsigned ondavi_sievechunk = 4 * ONDAVI_HARMSTEP * ondavi_bandwidth;
constexpr unsigned ondavi_sievebits = 65536;
constexpr unsigned ondavi_sievewords = ondavi_sievebits / 64;
static_assert(std::has_single_bit(ondavi_sievebits));
static_assert(ondavi_sievebits >= ondavi_sievechunk + ondavi_window, "the marks not yet used must fit");

// Band b's cells have c in [bW, bW + W), so their m lie in
// [ondavi_bandlow(b), ondavi_bandhigh(b)).
unsigned ondavi_bandlow(unsigned band) { return ONDAVI_HARMSTEP * ondavi_bandwidth * band; }
unsigned ondavi_bandhigh(unsigned band) { return std::min(ondavi_bandlow(band) + ondavi_window, ondavi_maxm + 1); }

// One thread's sines: value[m mod R] is the sine of m for every m of the
// current band's window that some pair needs.
struct t_ondavi_ring {
    double value[ondavi_ringsize];
    // Bit m mod ondavi_sievebits set for each m the sieve found needed and
    // whose sine is still to compute.
    uint64_t needed[ondavi_sievewords];
    // How far the sieve has gone since the sweep's fresh start: upwards
    // every m below it, downwards every m at or above it.
    unsigned sieved;
    // For each k, the multiple k*n the sieve reaches next: upwards the next
    // one at or above `sieved`, downwards k above the next one below it (so
    // that it never goes below 0).
    uint32_t cursor[ondavi_maxk + 1];
};

// The per-harmonic constants, indexed by k.
struct t_ondavi_harmonics {
    double reciprocal[ondavi_maxk + 1];
    double squared[ondavi_maxk + 1];
};

// The scratch block: the harmonics, then one ring per thread, each a cache
// line clear of the one before so that the threads never write one line.
constexpr size_t ondavi_lineclear(size_t bytes) { return (bytes + 127) / 64 * 64; }
size_t ondavi_scratchbytes(unsigned threads)
{
    return ondavi_lineclear(sizeof(t_ondavi_harmonics)) + threads * ondavi_lineclear(sizeof(t_ondavi_ring));
}

// The cells (g, n) for first <= n < end.
struct t_ondavi_run {
    unsigned g, first, end;
};

// Up to four threads fill the banks; the calling thread is thread 0.
constexpr unsigned ondavi_maxthreads = 4;

// The bands not handed out yet lie in segments, each worked by an upward
// front from its bottom and/or a downward one from its top.
struct t_ondavi_segment {
    unsigned low = 0, high = 0;  // bands low .. high - 1 are free
    int up = -1, down = -1;      // the threads working it from each end, -1 none
};

// What the sweeping threads share.
struct t_ondavi_sweep {
    const t_ondavi_harmonics *harmonics;
    void (*band)(const t_ondavi_harmonics &, t_ondavi_ring &, unsigned, bool, bool, size_t &);
    std::mutex lock;  // guards the segments
    t_ondavi_segment segments[ondavi_maxthreads];
    int segment_of[ondavi_maxthreads] = {-1, -1, -1, -1};  // each thread's segment, -1 none
};

// ---------------------------------------------------------------- one cell

// The uncumulated values of table g at one point in the four banks, from the
// sines of its eight harmonics, with the partial sums' arithmetic: double
// accumulators from 0 in increasing k, saw and sawtriangle over every k,
// square and triangle over the odd k (8g + 1 is odd; 8g + 3 and 8g + 7 are
// 3 mod 4).  The sawtriangle's two sums are the saw's and the triangle's.
// Real is double for one point, or a vector of doubles for several points at
// once, each lane with exactly the scalar operations; the sums are scaled but
// not yet rounded to single precision.
template <typename Real>
struct t_ondavi_cellsums {
    Real saw, triangle, square, sawtriangle;
};

template <typename Real, typename Sine>
[[gnu::always_inline]] inline t_ondavi_cellsums<Real> ondavi_cell(const double *reciprocal, const double *squared,
                                                                   Sine sine)
{
    Real saw{}, square{}, triangle{};  // +0
#pragma GCC unroll 8
    for (unsigned i = 0; i < ONDAVI_HARMSTEP; ++i) {
        const Real s = sine(i);
        const Real q = sawterm(reciprocal[i], s);
        saw += q;
        if (i % 2 == 0) {
            square += q;
            triangle += triangleterm(i % 4 == 2, squared[i], s);
        }
    }
    return {sawscale(saw), trianglescale(triangle), squarescale(square), sawtrianglescale(triangle, saw)};
}

// Four points at a time.  The sines are loaded one by one (a gather
// instruction is slower than that on some processors).
typedef double t_ondavi_v4d __attribute__((vector_size(32)));
typedef float t_ondavi_v4f __attribute__((vector_size(16)));

[[gnu::always_inline]] inline void ondavi_store(float *to, t_ondavi_v4d sums)
{
    const t_ondavi_v4f rounded = __builtin_convertvector(sums, t_ondavi_v4f);
    std::memcpy(to, &rounded, sizeof rounded);
}

float *ondavi_point(float **bank, unsigned g) { return bank[g] + 1; }  // the point of n = 0

// ---------------------------------------------------------------- one band

unsigned ondavi_bandruns(unsigned band, t_ondavi_run *runs)
{
    const unsigned low = band * ondavi_bandwidth, high = low + ondavi_bandwidth;
    unsigned count = 0;
    if (band == 0)
        runs[count++] = {0, 0, ondavi_lastn + 1};  // c = 0 for every n of group 0
    for (unsigned g = 1; g < ondavi_groups; ++g) {
        const unsigned first = (low + g - 1) / g;
        const unsigned end = std::min((high + g - 1) / g, ondavi_lastn + 1);
        if (first < end)
            runs[count++] = {g, first, end};
    }
    return count;
}

// The m of [low, high) that some pair k*n (k <= K, n <= N) takes, as bits of
// ring.needed.  Only k >= low/N have such multiples there, and for 2k <= K
// only the odd n need walking: k * 2n is also (2k) * n.  The ranges of one
// sweep follow each other without a gap, upwards from 0 or downwards from the
// top, so each k's cursor is always at the range's edge.
unsigned ondavi_sievestep(unsigned k) { return 2 * k <= ondavi_maxk ? 2 * k : k; }

void ondavi_mark(t_ondavi_ring &ring, unsigned m)
{
    ring.needed[m / 64 % ondavi_sievewords] |= uint64_t{1} << (m % 64);
}

void ondavi_sieve(t_ondavi_ring &ring, unsigned low, unsigned high, bool upward)
{
    const unsigned kmin = std::max(1u, (low + ondavi_lastn - 1) / ondavi_lastn);
    for (unsigned k = kmin; k <= ondavi_maxk; ++k) {
        const unsigned step = ondavi_sievestep(k);
        unsigned m = ring.cursor[k];
        if (upward) {
            for (const unsigned end = std::min(high, k * ondavi_lastn + 1); m < end; m += step)
                ondavi_mark(ring, m);
        } else {
            for (; m >= low + k; m -= step)
                ondavi_mark(ring, m - k);
        }
        ring.cursor[k] = m;
    }
}

// Sieves on, a chunk at a time, until [low, high) is covered.
void ondavi_sieveto(t_ondavi_ring &ring, unsigned low, unsigned high, bool upward)
{
    if (upward && ring.sieved < high) {
        const unsigned end = std::min(std::max(high, ring.sieved + ondavi_sievechunk), ondavi_maxm + 1);
        ondavi_sieve(ring, ring.sieved, end, true);
        ring.sieved = end;
    } else if (!upward && ring.sieved > low) {
        const unsigned start = std::min(low, ring.sieved > ondavi_sievechunk ? ring.sieved - ondavi_sievechunk : 0);
        ondavi_sieve(ring, start, ring.sieved, false);
        ring.sieved = start;
    }
}

// Sets each k's cursor for a sweep starting at a band: upwards at the first
// multiple in the band's window, downwards (k above) at the last one, in both
// cases among the odd n only where the sieve skips the even ones.
void ondavi_startsieve(t_ondavi_ring &ring, bool upward, unsigned band)
{
    const unsigned low = ondavi_bandlow(band), high = ondavi_bandhigh(band);
    ring.cursor[0] = 0;
    for (unsigned k = 1; k <= ondavi_maxk; ++k) {
        const bool odd = ondavi_sievestep(k) != k;
        if (upward) {
            const unsigned n = (low + k - 1) / k;
            ring.cursor[k] = k * (odd && n % 2 == 0 ? n + 1 : n);
        } else {
            const unsigned n = std::min(ondavi_lastn, (high - 1) / k);
            // k * (n + 1), or 0 when there is no odd n at all (n = 0).
            ring.cursor[k] = odd && n % 2 == 0 ? k * n : k * (n + 1);
        }
    }
    ring.sieved = upward ? low : high;
    std::fill(std::begin(ring.needed), std::end(ring.needed), 0);
}

// Computes the sines the sieve marked, and clears the marks.  In increasing m
// in both directions of sweep: the math library's sine takes about 1.6 times
// as long over the same arguments in decreasing order.
// low is a multiple of 64, and so is high unless it is the end of all m.
size_t ondavi_computesines(t_ondavi_ring &ring, unsigned low, unsigned high)
{
    size_t count = 0;
    for (unsigned base = low; base < high; base += 64) {
        uint64_t &word = ring.needed[base / 64 % ondavi_sievewords];
        for (uint64_t bits = word; bits; bits &= bits - 1, ++count) {
            const unsigned m = base + static_cast<unsigned>(std::countr_zero(bits));
            // m/2048, exact: the argument k * phase of the plain build.
            ring.value[m & ondavi_ringmask] =
                ondavi_sin_real(static_cast<float>(m) / static_cast<float>(ONDAVI_TABSIZE));
        }
        word = 0;
    }
    return count;
}

// Every cell of the run, written uncumulated into the four tables of group g.
[[gnu::always_inline]] inline void ondavi_cells(const t_ondavi_harmonics &h, const t_ondavi_ring &ring,
                                                const t_ondavi_run &run)
{
    const unsigned g = run.g, k0 = ONDAVI_HARMSTEP * g + 1;
    float *saw = ondavi_point(ondavi_sawwave_table, g), *triangle = ondavi_point(ondavi_triangle_table, g);
    float *square = ondavi_point(ondavi_square_table, g), *sawtriangle = ondavi_point(ondavi_sawtriangle_table, g);
    const double *value = ring.value, *reciprocal = h.reciprocal + k0, *squared = h.squared + k0;
    unsigned n = run.first;
    for (; n + 4 <= run.end; n += 4) {
        const t_ondavi_cellsums<t_ondavi_v4d> sums = ondavi_cell<t_ondavi_v4d>(reciprocal, squared, [&](unsigned i) {
            const unsigned k = k0 + i, m = k * n;
            return t_ondavi_v4d{value[m & ondavi_ringmask], value[(m + k) & ondavi_ringmask],
                                value[(m + 2 * k) & ondavi_ringmask], value[(m + 3 * k) & ondavi_ringmask]};
        });
        ondavi_store(saw + n, sums.saw);
        ondavi_store(triangle + n, sums.triangle);
        ondavi_store(square + n, sums.square);
        ondavi_store(sawtriangle + n, sums.sawtriangle);
    }
    for (; n < run.end; ++n) {
        const t_ondavi_cellsums<double> sums = ondavi_cell<double>(
            reciprocal, squared, [&](unsigned i) { return value[((k0 + i) * n) & ondavi_ringmask]; });
        saw[n] = static_cast<float>(sums.saw);
        triangle[n] = static_cast<float>(sums.triangle);
        square[n] = static_cast<float>(sums.square);
        sawtriangle[n] = static_cast<float>(sums.sawtriangle);
    }
}

// One band: the sines its window adds to the ring's, then its cells.  A
// fresh band (the first of a sweep, or after a jump) computes its whole
// window; the next one in the sweep's direction only what it adds.
[[gnu::always_inline]] inline void ondavi_bandbody(const t_ondavi_harmonics &h, t_ondavi_ring &ring, unsigned band,
                                                   bool upward, bool fresh, size_t &sines)
{
    const unsigned low = upward && !fresh ? ondavi_bandhigh(band - 1) : ondavi_bandlow(band);
    const unsigned high = upward || fresh ? ondavi_bandhigh(band) : ondavi_bandlow(band + 1);
    ondavi_sieveto(ring, low, high, upward);
    sines += ondavi_computesines(ring, low, high);
    t_ondavi_run runs[ondavi_groups];
    const unsigned count = ondavi_bandruns(band, runs);
    for (unsigned r = 0; r < count; ++r)
        ondavi_cells(h, ring, runs[r]);
}

void ondavi_band_baseline(const t_ondavi_harmonics &h, t_ondavi_ring &ring, unsigned band, bool upward,
                          bool fresh, size_t &sines)
{
    ondavi_bandbody(h, ring, band, upward, fresh, sines);
}

#if defined(__x86_64__) || defined(__i386__)
// The same code with AVX2 available: the cells' loop over n then gathers four
// sines and divides four at a time.  AVX2 brings no fused multiply-add, and
// -ffp-contract=off would forbid one anyway.
[[gnu::target("avx2")]] void ondavi_band_avx2(const t_ondavi_harmonics &h, t_ondavi_ring &ring, unsigned band,
                                              bool upward, bool fresh, size_t &sines)
{
    ondavi_bandbody(h, ring, band, upward, fresh, sines);
}
bool ondavi_hasavx2() { return __builtin_cpu_supports("avx2"); }
#else
constexpr auto ondavi_band_avx2 = ondavi_band_baseline;
bool ondavi_hasavx2() { return false; }
#endif

// ---------------------------------------------------------------- the sweep

// The next band for thread t, under the lock: the next one from its end of
// its segment while it has one.  Otherwise the thread joins the segment with
// the most free bands: as its missing front if it has only one, or else by
// taking over its upper half (with the downward front working there) and
// working that upwards from the middle.  False when no band is left to take.
struct t_ondavi_claim {
    unsigned band = 0;
    bool upward = true;
    bool fresh = true;  // not next to the thread's previous band: start the sieve again
};

bool ondavi_claim(t_ondavi_sweep &sweep, int t, t_ondavi_claim &claim)
{
    const std::lock_guard<std::mutex> guard(sweep.lock);
    if (const int s = sweep.segment_of[t]; s >= 0) {
        t_ondavi_segment &own = sweep.segments[s];
        if (own.low < own.high) {
            claim.band = claim.upward ? own.low++ : --own.high;
            claim.fresh = false;
            return true;
        }
        own.up = own.up == t ? -1 : own.up;
        own.down = own.down == t ? -1 : own.down;
        sweep.segment_of[t] = -1;
    }
    int best = -1, spare = -1;
    for (int s = 0; s < static_cast<int>(ondavi_maxthreads); ++s) {
        const t_ondavi_segment &seg = sweep.segments[s];
        if (seg.low < seg.high && (best < 0 || seg.high - seg.low > sweep.segments[best].high - sweep.segments[best].low))
            best = s;
        if (seg.low == seg.high && seg.up < 0 && seg.down < 0)
            spare = s;
    }
    if (best < 0)
        return false;
    t_ondavi_segment &seg = sweep.segments[best];
    claim.fresh = true;
    if (seg.up < 0 || seg.down < 0) {
        claim.upward = seg.up < 0;
        (claim.upward ? seg.up : seg.down) = t;
        claim.band = claim.upward ? seg.low++ : --seg.high;
        sweep.segment_of[t] = best;
        return true;
    }
    if (seg.high - seg.low < 2 || spare < 0)
        return false;  // one band, which one of its two fronts takes
    // Every segment with free bands has a front, and a thread works at most
    // one segment; this thread works none, so a slot is spare.
    t_ondavi_segment &upper = sweep.segments[spare];
    upper = {seg.low + (seg.high - seg.low) / 2, seg.high, t, seg.down};
    sweep.segment_of[seg.down] = spare;
    seg.high = upper.low;
    seg.down = -1;
    claim.upward = true;
    claim.band = upper.low++;
    sweep.segment_of[t] = spare;
    return true;
}

struct t_ondavi_swept {
    size_t sines = 0;
    unsigned bands = 0;
};

t_ondavi_swept ondavi_sweepbands(t_ondavi_sweep &sweep, t_ondavi_ring &ring, int t)
{
    t_ondavi_swept swept;
    for (t_ondavi_claim claim; ondavi_claim(sweep, t, claim); ++swept.bands) {
        if (claim.fresh)
            ondavi_startsieve(ring, claim.upward, claim.band);
        sweep.band(*sweep.harmonics, ring, claim.band, claim.upward, claim.fresh, swept.sines);
    }
    return swept;
}

// Point 0, phase -1/2048: one cell per group, from its own 8 * 138 sines
// (m = -k, outside the ring).
void ondavi_pointzero(const t_ondavi_harmonics &h)
{
    for (unsigned g = 0; g < ondavi_groups; ++g) {
        const unsigned k0 = ONDAVI_HARMSTEP * g + 1;
        const t_ondavi_cellsums<double> sums = ondavi_cell<double>(h.reciprocal + k0, h.squared + k0, [&](unsigned i) {
            return ondavi_sin_real(-static_cast<float>(k0 + i) / static_cast<float>(ONDAVI_TABSIZE));
        });
        ondavi_sawwave_table[g][0] = static_cast<float>(sums.saw);
        ondavi_triangle_table[g][0] = static_cast<float>(sums.triangle);
        ondavi_square_table[g][0] = static_cast<float>(sums.square);
        ondavi_sawtriangle_table[g][0] = static_cast<float>(sums.sawtriangle);
    }
}

// Table g = its own harmonics + table g - 1, point by point in single
// precision, in increasing g as the plain build adds them.
void ondavi_accumulate(float **bank)
{
    for (unsigned g = 1; g < ondavi_groups; ++g) {
        float *table = bank[g];
        const float *previous = bank[g - 1];
        for (unsigned j = 0; j < ONDAVI_TABPOINTS; ++j)
            table[j] = table[j] + previous[j];
    }
}

void ondavi_setharmonics(t_ondavi_harmonics &h)
{
    h.reciprocal[0] = h.squared[0] = 0.0;  // no harmonic 0
    for (unsigned k = 1; k <= ondavi_maxk; ++k) {
        h.reciprocal[k] = reciprocal(k);
        h.squared[k] = squared(static_cast<float>(k));
    }
}

// The processors this process may run on: under taskset or a container's
// CPU set that is fewer than the machine has.
unsigned ondavi_processors()
{
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

unsigned ondavi_threadcount()
{
    const unsigned wanted = ondavi_buildmode.threads ? ondavi_buildmode.threads : ondavi_processors();
    return std::clamp(wanted, 1u, ondavi_maxthreads);
}

// Fills the banks from scratch memory laid out as ondavi_scratchbytes says.
void ondavi_fill(void *scratch, unsigned threads)
{
    auto *bytes = static_cast<unsigned char *>(scratch);
    auto *h = new (bytes) t_ondavi_harmonics;
    t_ondavi_ring *rings[ondavi_maxthreads] = {};
    for (unsigned t = 0; t < threads; ++t)
        rings[t] = new (bytes + ondavi_scratchbytes(t)) t_ondavi_ring;
    ondavi_setharmonics(*h);

    const bool avx2 = ondavi_buildmode.avx2 && ondavi_hasavx2();
    t_ondavi_sweep sweep;
    sweep.harmonics = h;
    sweep.band = avx2 ? ondavi_band_avx2 : ondavi_band_baseline;
    sweep.segments[0] = {0, ondavi_bands};

    // The other threads join the sweep as they start; one that starts late
    // finds fewer bands left, one that cannot start leaves them to the rest.
    // Once all have swept (and point 0 is in), the banks' accumulation is
    // shared out among them.
    float **const banks[] = {ondavi_sawwave_table, ondavi_triangle_table, ondavi_square_table,
                             ondavi_sawtriangle_table};
    std::atomic<unsigned> started{0}, swept{0};  // started: 0 until thread 0 knows the count
    t_ondavi_swept result[ondavi_maxthreads];
    using clock = std::chrono::steady_clock;
    clock::duration delay[ondavi_maxthreads]{};
    const clock::time_point spawned = clock::now();
    const auto work = [&](unsigned t) {
        delay[t] = clock::now() - spawned;
        result[t] = ondavi_sweepbands(sweep, *rings[t], static_cast<int>(t));
        if (t == 0)
            ondavi_pointzero(*h);
        swept.fetch_add(1, std::memory_order_acq_rel);
        unsigned count;
        while ((count = started.load(std::memory_order_acquire)) == 0 ||
               swept.load(std::memory_order_acquire) < count)
            std::this_thread::yield();
        for (unsigned b = t; b < std::size(banks); b += count)
            ondavi_accumulate(banks[b]);
    };
    std::thread others[ondavi_maxthreads];
    unsigned count = 1;
    for (; count < threads; ++count) {
        try {
            others[count] = std::thread(work, count);
        } catch (const std::system_error &) {
            break;
        }
    }
    started.store(count, std::memory_order_release);
    work(0);
    for (unsigned t = 1; t < count; ++t)
        others[t].join();

    ondavi_buildreport = {count, avx2, size_t{ondavi_groups} * ONDAVI_HARMSTEP, result[0].bands, 0.0};
    for (unsigned t = 0; t < count; ++t) {
        ondavi_buildreport.sines += result[t].sines;
        ondavi_buildreport.last_start_ms =
            std::max(ondavi_buildreport.last_start_ms, std::chrono::duration<double, std::milli>(delay[t]).count());
    }
}

}  // namespace

bool ondavi_fastbuild_enabled() { return ondavi_fastbuild_exact && ondavi_buildmode.fast; }

bool ondavi_fastfillbanks()
{
    const unsigned threads = ondavi_threadcount();
    const size_t bytes = ondavi_scratchbytes(threads);
    void *scratch = getbytes(bytes);
    if (!scratch)
        return false;
    ondavi_fill(scratch, threads);
    freebytes(scratch, bytes);
    return true;
}
