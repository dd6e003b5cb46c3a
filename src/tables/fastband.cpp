// One band of the fast table build: the sieve that finds the sines the
// band's window adds, those sines, and the band's cells.  The sweep hands
// the bands out and puts them together.
#include "tables/fastband.h"

// The cells pass vectors of four doubles to and from the terms; every such
// function is inlined, so GCC's note that their calling convention depends
// on AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#include "numeric/processor.h"
#include "numeric/terms.h"
#include "tables/banks.h"
#include "tables/sine.h"

#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ondavi_fast {

using namespace ondavi_terms;

// The quads (g, q) for first <= q < end.
struct t_ondavi_run {
    unsigned g, first, end;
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
[[gnu::always_inline]] static inline t_ondavi_cellsums<Real> ondavi_cell(const double *reciprocal,
                                                                         const double *squared, Sine sine)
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

// The rounded sums of the first `lanes` points.
[[gnu::always_inline]] static inline void ondavi_store(float *to, t_ondavi_v4d sums, unsigned lanes)
{
    const t_ondavi_v4f rounded = __builtin_convertvector(sums, t_ondavi_v4f);
    if (lanes == ondavi_quadpoints)
        std::memcpy(to, &rounded, sizeof rounded);
    else
        std::memcpy(to, &rounded, lanes * sizeof(float));
}

static float *ondavi_point(float **bank, unsigned g) { return bank[g] + 1; }  // the point of n = 0

// Hides a value's origin from the optimiser, anew where it is called.
// Without it GCC makes each of a quad's 32 sine addresses and 12 constant
// addresses a value of its own, kept across the loop over the quads; they do
// not fit in the registers, and reloading them from the stack costs more
// than an addressing mode with a constant offset from one base.
template <typename T>
[[gnu::always_inline]] static inline T ondavi_opaque(T value)
{
    asm volatile("" : "+r"(value));
    return value;
}

// ---------------------------------------------------------------- one band

static unsigned ondavi_bandruns(unsigned band, t_ondavi_run *runs)
{
    const unsigned low = band * ondavi_bandwidth, high = low + ondavi_bandwidth;
    unsigned count = 0;
    if (band == 0)
        runs[count++] = {0, 0, ondavi_quads};  // c = 0 for every quad of group 0
    for (unsigned g = 1; g < ondavi_groups; ++g) {
        const unsigned step = ondavi_quadpoints * g;  // c from one quad to the next
        const unsigned first = (low + step - 1) / step;
        const unsigned end = std::min((high + step - 1) / step, ondavi_quads);
        if (first < end)
            runs[count++] = {g, first, end};
    }
    return count;
}

// The m of [low, high) that some pair k*n (k <= K, n <= N) takes, as marks
// in ring.needed.  Only k >= low/N have such multiples there, and for 2k <= K
// only the odd n need walking: k * 2n is also (2k) * n.  The ranges of one
// sweep follow each other without a gap, upwards from 0 or downwards from the
// top, so each k's cursor is always at the range's edge.
static unsigned ondavi_sievestep(unsigned k) { return 2 * k <= ondavi_maxk ? 2 * k : k; }

static void ondavi_mark(t_ondavi_ring &ring, unsigned m) { ring.needed[m & ondavi_sievemask] = ondavi_marked; }

static void ondavi_sieve(t_ondavi_ring &ring, unsigned low, unsigned high, bool upward)
{
    const unsigned kmin = std::max(1u, (low + ondavi_lastn - 1) / ondavi_lastn);
    for (unsigned k = kmin; k <= ondavi_maxk; ++k) {
        const unsigned step = ondavi_sievestep(k);
        unsigned m = ring.cursor[k];
        if (upward) {
#pragma GCC unroll 4
            for (const unsigned end = std::min(high, k * ondavi_lastn + 1); m < end; m += step)
                ondavi_mark(ring, m);
        } else {
#pragma GCC unroll 4
            for (; m >= low + k; m -= step)
                ondavi_mark(ring, m - k);
        }
        ring.cursor[k] = m;
    }
}

// Sieves on, a chunk at a time, until [low, high) is covered.
static void ondavi_sieveto(t_ondavi_ring &ring, unsigned low, unsigned high, bool upward)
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

// The 64 marks from m = base on, as bits (bit i for base + i), cleared.
static uint64_t ondavi_takemarks(t_ondavi_ring &ring, unsigned base)
{
    uint8_t *marks = ring.needed + (base & ondavi_sievemask);
    uint64_t bits = 0;
#if defined(__SSE2__)
    // The mark is the byte's top bit, which is what movemask collects.
    for (unsigned part = 0; part < 4; ++part) {
        __m128i *sixteen = reinterpret_cast<__m128i *>(marks + 16 * part);
        const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(sixteen)));
        bits |= uint64_t{found} << (16 * part);
        _mm_storeu_si128(sixteen, _mm_setzero_si128());
    }
#else
    for (unsigned i = 0; i < 64; ++i)
        bits |= static_cast<uint64_t>(marks[i] >> 7) << i;
    std::memset(marks, 0, 64);
#endif
    return bits;
}

// Computes the sines the sieve marked, and clears the marks.  In increasing m
// in both directions of sweep: the math library's sine takes about 1.6 times
// as long over the same arguments in decreasing order.
// low is a multiple of 64, and so is high unless it is the end of all m (no
// m beyond that is ever marked).
static size_t ondavi_computesines(t_ondavi_ring &ring, unsigned low, unsigned high)
{
    size_t count = 0;
    for (unsigned base = low; base < high; base += 64) {
        uint64_t bits = ondavi_takemarks(ring, base);
        // The first slots of the ring are written twice (its tail repeats
        // them); those come in whole words.
        double *const tail = (base & ondavi_ringmask) < ondavi_ringtail ? ring.value + ondavi_ringsize : nullptr;
        for (; bits; bits &= bits - 1, ++count) {
            const unsigned m = base + static_cast<unsigned>(std::countr_zero(bits)), slot = m & ondavi_ringmask;
            // m/2048, exact: the argument k * phase of the plain build.
            const double sine = ondavi_sin_real(static_cast<float>(m) / static_cast<float>(ONDAVI_TABSIZE));
            ring.value[slot] = sine;
            if (tail)
                tail[slot] = sine;
        }
    }
    return count;
}

static_assert(ondavi_ringtail % 64 == 0, "a word of marks lies either all in the ring's first slots or all after them");

// The quads of one run, written uncumulated into the four tables of group g.
[[gnu::always_inline]] static inline void ondavi_cells(const t_ondavi_harmonics &h, const t_ondavi_ring &ring,
                                                       const t_ondavi_run &run)
{
    const unsigned g = run.g, k0 = ONDAVI_HARMSTEP * g + 1;
    float *saw = ondavi_point(ondavi_sawwave_table, g), *triangle = ondavi_point(ondavi_triangle_table, g);
    float *square = ondavi_point(ondavi_square_table, g), *sawtriangle = ondavi_point(ondavi_sawtriangle_table, g);
    for (unsigned q = run.first; q < run.end; ++q) {
        const double *reciprocal = ondavi_opaque(h.reciprocal + k0), *squared = ondavi_opaque(h.squared + k0);
        // Lane j of harmonic k = k0 + i lies j*k slots past lane 0: at j*k0 +
        // j*i, an index register and a constant offset for each lane.
        const size_t k1 = ondavi_opaque(size_t{k0}), k2 = ondavi_opaque(2 * size_t{k0});
        const size_t k3 = ondavi_opaque(3 * size_t{k0});
        const unsigned n = ondavi_quadpoints * q;
        // The slot of k*n for lane 0, stepped with k: the slot of m + n is
        // that of (slot of m) + n.
        unsigned slot = (k0 * n) & ondavi_ringmask;
        // ondavi_cell asks for the harmonics in increasing i, once each.
        const t_ondavi_cellsums<t_ondavi_v4d> sums = ondavi_cell<t_ondavi_v4d>(reciprocal, squared, [&](unsigned i) {
            const double *at = ring.value + slot;
            slot = ondavi_opaque((slot + n) & ondavi_ringmask);
            return t_ondavi_v4d{at[0], at[k1 + i], at[k2 + 2 * i], at[k3 + 3 * i]};
        });
        const unsigned lanes = std::min(ondavi_quadpoints, ondavi_lastn + 1 - n);
        ondavi_store(saw + n, sums.saw, lanes);
        ondavi_store(triangle + n, sums.triangle, lanes);
        ondavi_store(square + n, sums.square, lanes);
        ondavi_store(sawtriangle + n, sums.sawtriangle, lanes);
    }
}

// Table g - 1 added to table g of a bank at the points n of [first, end):
// the plain build's one single-precision addition.
static void ondavi_addprevious(float **bank, unsigned g, unsigned first, unsigned end)
{
    float *table = ondavi_point(bank, g);
    const float *previous = ondavi_point(bank, g - 1);
    for (unsigned n = first; n < end; ++n)
        table[n] = table[n] + previous[n];
}

// The same at the points of a run, in every bank.
static void ondavi_accumulaterun(const t_ondavi_run &run)
{
    const unsigned first = ondavi_quadpoints * run.first;
    const unsigned end = std::min(ondavi_quadpoints * run.end, ondavi_lastn + 1);
    for (const t_ondavi_bank &bank : ondavi_banks)
        ondavi_addprevious(*bank.bank, run.g, first, end);
}

// One band: the sines its window adds to the ring's, then its cells.  A
// fresh band (the first of a sweep, or after a jump) computes its whole
// window; the next one in the sweep's direction only what it adds.  The runs
// come in increasing g, so with task.accumulate table g - 1 is finished at
// every point of a run by the time the run is accumulated.
[[gnu::always_inline]] static inline void ondavi_bandbody(const t_ondavi_harmonics &h, t_ondavi_ring &ring,
                                                          const t_ondavi_bandtask &task, size_t &sines)
{
    const unsigned band = task.band;
    const bool upward = task.upward, fresh = task.fresh;
    const unsigned low = upward && !fresh ? ondavi_bandhigh(band - 1) : ondavi_bandlow(band);
    const unsigned high = upward || fresh ? ondavi_bandhigh(band) : ondavi_bandlow(band + 1);
    ondavi_sieveto(ring, low, high, upward);
    sines += ondavi_computesines(ring, low, high);
    t_ondavi_run runs[ondavi_groups];
    const unsigned count = ondavi_bandruns(band, runs);
    for (unsigned r = 0; r < count; ++r)
        ondavi_cells(h, ring, runs[r]);
    if (task.accumulate)
        for (unsigned r = 0; r < count; ++r)
            if (runs[r].g > 0)
                ondavi_accumulaterun(runs[r]);
}

void ondavi_band_baseline(const t_ondavi_harmonics &h, t_ondavi_ring &ring, const t_ondavi_bandtask &task,
                          size_t &sines)
{
    ondavi_bandbody(h, ring, task, sines);
}

#if ONDAVI_X86
// The same code with AVX2 available: the cells' loop over n then divides four
// at a time, its four sines loaded one by one as above.  AVX2 brings no fused
// multiply-add, and -ffp-contract=off would forbid one anyway.
[[gnu::target("avx2")]] void ondavi_band_avx2(const t_ondavi_harmonics &h, t_ondavi_ring &ring,
                                              const t_ondavi_bandtask &task, size_t &sines)
{
    ondavi_bandbody(h, ring, task, sines);
}
#else
void ondavi_band_avx2(const t_ondavi_harmonics &h, t_ondavi_ring &ring, const t_ondavi_bandtask &task, size_t &sines)
{
    ondavi_band_baseline(h, ring, task, sines);
}
#endif

// Quad q of group g >= 1 lies in band 4gq / W; those below `accumulated`
// are finished.  For each g the points left start at a whole quad.
void ondavi_accumulate(float **bank, unsigned first, unsigned end, unsigned accumulated)
{
    const unsigned done = accumulated * ondavi_bandwidth;  // c of the first quad not finished
    for (unsigned g = 1; g < ondavi_groups; ++g) {
        const unsigned step = ondavi_quadpoints * g;
        ondavi_addprevious(bank, g, std::max(first, ondavi_quadpoints * ((done + step - 1) / step)), end);
    }
}

// Point 0, phase -1/2048: one cell per group, from its own 8 * 138 sines
// (m = -k, outside the ring), each added to the previous group's at once.
void ondavi_pointzero(const t_ondavi_harmonics &h)
{
    for (unsigned g = 0; g < ondavi_groups; ++g) {
        const unsigned k0 = ONDAVI_HARMSTEP * g + 1;
        const t_ondavi_cellsums<double> sums = ondavi_cell<double>(h.reciprocal + k0, h.squared + k0, [&](unsigned i) {
            return ondavi_sin_real(-static_cast<float>(k0 + i) / static_cast<float>(ONDAVI_TABSIZE));
        });
        const float values[] = {static_cast<float>(sums.saw), static_cast<float>(sums.triangle),
                                static_cast<float>(sums.square), static_cast<float>(sums.sawtriangle)};
        for (unsigned b = 0; b < ONDAVI_NBANKS; ++b) {
            float **bank = *ondavi_banks[b].bank;
            bank[g][0] = g ? values[b] + bank[g - 1][0] : values[b];
        }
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

}  // namespace ondavi_fast
