// One band of the fast table build: its sines and its cells.
//
// Shared by the sweep, which hands the bands out to threads, and the band's
// own work; nothing else uses it.  The sweep's opening comment says how the
// build keeps the plain build's bits.
#pragma once

#include "numeric/constants.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace ondavi_fast {

inline constexpr unsigned ondavi_lastn = ONDAVI_TABSIZE + 1;  // n of point 2050, phase 2049/2048
inline constexpr unsigned ondavi_maxk = ONDAVI_MAXHARMONICS;
inline constexpr unsigned ondavi_groups = ONDAVI_NTABLES;
inline constexpr unsigned ondavi_maxm = ondavi_maxk * ondavi_lastn;
// The cells are taken four points at a time: quad q holds the points
// n = 4q .. 4q + 3 (the last one only n = 2048 and 2049).
inline constexpr unsigned ondavi_quadpoints = 4;
inline constexpr unsigned ondavi_quads = ondavi_lastn / ondavi_quadpoints + 1;
// Bands of c = g*4q, and the ring of sines that holds one band's window: a
// cell's sines are those of m = k*n = 8c' + 8g*j + i*n for c' = g*4q, lane
// j = n - 4q and k = 8g + i (i = 1 .. 8).
inline constexpr unsigned ondavi_bandwidth = 1024;
// Rounded up to whole words of 64 of the sieve's marks.
inline constexpr unsigned ondavi_window =
    (ONDAVI_HARMSTEP * (ondavi_bandwidth + ondavi_lastn + (ondavi_quadpoints - 1) * (ondavi_groups - 1)) + 63) / 64 *
    64;
inline constexpr unsigned ondavi_ringsize = std::bit_ceil(ondavi_window);  // 32768 for 1104 harmonics
inline constexpr unsigned ondavi_ringmask = ondavi_ringsize - 1;
// The cells read a quad's four sines of one harmonic, m, m + k, m + 2k and
// m + 3k, from the slot of m on without wrapping: the first slots of the
// ring are repeated past its end, as far as 3k reaches.
// A multiple of 64, so that each word of the sieve's marks is either all in
// the repeated slots or all after them.
inline constexpr unsigned ondavi_ringtail = ((ondavi_quadpoints - 1) * ONDAVI_MAXHARMONICS + 63) / 64 * 64;
inline constexpr unsigned ondavi_bands =
    (ondavi_groups - 1) * ondavi_quadpoints * (ondavi_quads - 1) / ondavi_bandwidth + 1;

static_assert(std::has_single_bit(ondavi_ringsize));
// Correctness, not only speed: the m of one band must fall in distinct slots.
static_assert(ondavi_ringsize >= ondavi_window, "a band's window of sines must fit in the ring");
static_assert(ondavi_ringtail <= ondavi_ringsize);
// The sieve runs this far ahead of the sines, so that its loop over the
// harmonics runs once per four bands rather than once per band; its marks
// are a ring too, one byte for each m mod ondavi_sievesize (a byte is set
// with one store, a bit would need a load and an or as well).
inline constexpr unsigned ondavi_sievechunk = 4 * ONDAVI_HARMSTEP * ondavi_bandwidth;
inline constexpr unsigned ondavi_sievesize = std::bit_ceil(ondavi_sievechunk + ondavi_window);  // 65536 for 1104
inline constexpr unsigned ondavi_sievemask = ondavi_sievesize - 1;
inline constexpr uint8_t ondavi_marked = 0x80;  // the top bit, which SSE2 gathers 16 at once
static_assert(std::has_single_bit(ondavi_sievesize));
static_assert(ondavi_sievesize >= ondavi_sievechunk + ondavi_window, "the marks not yet used must fit");

// Band b holds the quads with c = g*4q in [bW, bW + W); their m lie in
// [ondavi_bandlow(b), ondavi_bandhigh(b)).
inline unsigned ondavi_bandlow(unsigned band) { return ONDAVI_HARMSTEP * ondavi_bandwidth * band; }
inline unsigned ondavi_bandhigh(unsigned band)
{
    return std::min(ondavi_bandlow(band) + ondavi_window, ondavi_maxm + 1);
}

// One thread's sines: value[m mod R] is the sine of m for every m of the
// current band's window that some pair needs.
struct t_ondavi_ring {
    double value[ondavi_ringsize + ondavi_ringtail];
    // needed[m mod ondavi_sievesize] is ondavi_marked for each m the sieve
    // found needed and whose sine is still to compute, else 0.
    uint8_t needed[ondavi_sievesize];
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

// What a thread does with one band.
struct t_ondavi_bandtask {
    unsigned band;
    bool upward;      // the direction of the thread's sweep
    bool fresh;       // not next to the thread's previous band: the sieve starts again
    bool accumulate;  // every lower band is finished, table g - 1 added: finish this one at once
};

// The per-band step, compiled twice: for any x86-64 (or other processor)
// and for AVX2.  A fresh band computes its whole window of sines; the next
// one in the sweep's direction only what it adds.  Adds the sines it
// computed to `sines`.  Writes each quad's own harmonics into the tables and,
// with task.accumulate, adds table g - 1 to them right after, while both are
// still in the cache; otherwise ondavi_accumulate does that at the end.
typedef void (*t_ondavi_bandfunc)(const t_ondavi_harmonics &h, t_ondavi_ring &ring, const t_ondavi_bandtask &task,
                                  size_t &sines);
void ondavi_band_baseline(const t_ondavi_harmonics &h, t_ondavi_ring &ring, const t_ondavi_bandtask &task,
                          size_t &sines);
void ondavi_band_avx2(const t_ondavi_harmonics &h, t_ondavi_ring &ring, const t_ondavi_bandtask &task, size_t &sines);

// Adds table g - 1 to table g (point by point in single precision, in
// increasing g, as the plain build does) in one bank, at the points n of
// [first, end) (point j = n + 1) that the bands below `accumulated` did not
// finish already.
void ondavi_accumulate(float **bank, unsigned first, unsigned end, unsigned accumulated);

// Sets the ring's sieve for a sweep that starts (afresh) at a band.
void ondavi_startsieve(t_ondavi_ring &ring, bool upward, unsigned band);

// Point 0 of every table (phase -1/2048), accumulated; its sines (m = -k)
// lie outside the ring.
void ondavi_pointzero(const t_ondavi_harmonics &h);
inline constexpr size_t ondavi_pointzerosines = size_t{ONDAVI_NTABLES} * ONDAVI_HARMSTEP;

void ondavi_setharmonics(t_ondavi_harmonics &h);

}  // namespace ondavi_fast
