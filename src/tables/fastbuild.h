// The fast way of filling the four wavetable banks.
//
// The plain build (ondavi_dmakewavetable for every table, one partial sum per
// point) is the reference and stays available; the fast build writes the same
// bits into the same tables in a small fraction of the time, so that the
// first creation of an instance does not stall the host's audio thread.
#pragma once

#include "numeric/constants.h"

#include <cstddef>
#include <cstdint>

// How ondavi_maketables fills the banks.  Tests and benchmarks switch it; the
// object itself always runs with the defaults.
struct t_ondavi_buildmode {
    bool fast = true;      // false: the plain build
    unsigned threads = 0;  // fast build: 1 to 4; 0 takes one per processor the process may use, up to 4
    bool avx2 = true;      // fast build: AVX2 where the processor has it
    bool place = true;     // fast build: start each helper thread on another processor than the caller's
};
extern t_ondavi_buildmode ondavi_buildmode;

// What the last fast build did, for tests and benchmarks.
struct t_ondavi_buildreport {
    unsigned threads = 0;        // threads that filled tables (fewer if some could not start)
    bool avx2 = false;           // the AVX2 form ran
    size_t sines = 0;            // math-library sines computed
    unsigned caller_bands = 0;   // bands of c = g*n the calling thread took
    double last_start_ms = 0;    // how long the last thread to start took to run
    size_t caller_sines = 0;     // of `sines`, those the calling thread computed (point 0 included)
    double caller_swept_ms = 0;  // when the calling thread found no band left, from the start of the fill
    double last_swept_ms = 0;    // when the last thread found no band left
    double fill_ms = 0;          // the whole fill: from before the threads start to after they are joined
};
extern t_ondavi_buildreport ondavi_buildreport;

// The fast build shares one sine among all (k, point) pairs with the same
// k * (point - 1), which is exact only while that product stays below 2^24;
// with a larger ONDAVI_MAXHARMONICS the plain build always runs.
inline constexpr bool ondavi_fastbuild_exact =
    uint64_t{ONDAVI_MAXHARMONICS} * (ONDAVI_TABSIZE + 1) < (uint64_t{1} << 24);
// The blocks the fast build obtains from the host besides the tables.
inline constexpr size_t ONDAVI_FASTBUILD_SCRATCHBLOCKS = 1;

// The threads a build fills its tables with (this one's and the fine set's):
// ondavi_buildmode.threads, or one per processor the process may use, 1 to 4.
unsigned ondavi_buildthreads();

// True when ondavi_maketables fills the banks the fast way: chosen, and exact.
bool ondavi_fastbuild_enabled();

// Fills every table of the four banks, which must all be obtained already,
// with the bits of the plain build.  Its scratch memory comes from the host
// and is returned before it returns; false (nothing filled, nothing held)
// when the host cannot supply it.  Takes the sines of the banks from the math
// library, as the plain build does while ondavi_sin is ondavi_sin_real.
bool ondavi_fastfillbanks();
