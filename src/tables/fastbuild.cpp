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
// Cells are taken four points at a time (quad q: n = 4q .. 4q + 3) and
// visited in bands of c = g*4q.  A quad's m = 8c + 8g*j + i*n (lane j, i =
// 1..8) then lies in a window [8C, 8C + 8W + 8N + 24G) for a band starting
// at C, which slides up with the bands: a ring indexed by m mod R holds the
// sines of the window.  Before a band's cells, the sines of the part of its
// window that no earlier band covered are computed, each m that any (k, n)
// pair needs once, in increasing m (the order in which the math library's
// sine runs fastest, even when the bands go down); which m are needed there
// a sieve finds, walking each k's multiples k*n with a cursor per k, four
// bands ahead.
// The calling thread sweeps the bands upwards from 0; the next thread to
// start sweeps down from the top; each later one, and each whose fronts have
// met, takes over the upper half of the largest stretch of bands left and
// sweeps that upwards (a sweep that starts afresh computes one whole window).
// Threads take one band at a time under a lock, so they share the work evenly
// without any estimate of it, and a thread that starts late or runs slower
// only takes fewer bands; only the sines near where two fronts meet are
// computed twice.  Each helper starts on another processor than the caller's,
// so that it does not wait for the caller's time slice.
// Table g - 1 is added to table g, the plain build's single-precision
// addition, along g: right after each band of the sweep up from band 0, for
// as long as every lower band is finished that way, and for the other bands
// in one pass after the last, shared out among the threads.
// Point 0 (n = -1) is one cell per group, from its own sines.
#include "tables/fastbuild.h"

#include "numeric/host.h"
#include "numeric/processor.h"
#include "tables/banks.h"
#include "tables/fastband.h"
#include "tables/fastthreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

t_ondavi_buildmode ondavi_buildmode;
t_ondavi_buildreport ondavi_buildreport;

namespace {

using namespace ondavi_fast;

// The scratch block: the harmonics, then one ring per thread, each a cache
// line clear of the one before so that the threads never write one line.
constexpr size_t ondavi_lineclear(size_t bytes) { return (bytes + 127) / 64 * 64; }
size_t ondavi_scratchbytes(unsigned threads)
{
    return ondavi_lineclear(sizeof(t_ondavi_harmonics)) + threads * ondavi_lineclear(sizeof(t_ondavi_ring));
}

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
    t_ondavi_bandfunc band;
    std::mutex lock;  // guards the segments
    t_ondavi_segment segments[ondavi_maxthreads];
    int segment_of[ondavi_maxthreads] = {-1, -1, -1, -1};  // each thread's segment, -1 none
    // Bands 0 .. accumulated - 1 are finished with table g - 1 added.  Only
    // the thread with band `accumulated` moves it on.
    std::atomic<unsigned> accumulated{0};
};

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
    const auto left = [&sweep](int s) { return sweep.segments[s].high - sweep.segments[s].low; };
    for (int s = 0; s < static_cast<int>(ondavi_maxthreads); ++s) {
        const t_ondavi_segment &seg = sweep.segments[s];
        if (seg.low < seg.high && (best < 0 || left(s) > left(best)))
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

// Counts each band it finishes in `completed`.  A band all of whose lower
// bands are finished and accumulated is finished at once, table g - 1 added
// while both are in the cache: so the sweep up from band 0 (the calling
// thread's, or whichever took band 0) finishes its tables as it goes, for as
// long as no other thread has done a band below it.
t_ondavi_swept ondavi_sweepbands(t_ondavi_sweep &sweep, t_ondavi_ring &ring, int t, std::atomic<unsigned> &completed)
{
    t_ondavi_swept swept;
    for (t_ondavi_claim claim; ondavi_claim(sweep, t, claim); ++swept.bands) {
        if (claim.fresh)
            ondavi_startsieve(ring, claim.upward, claim.band);
        // The tables of the bands below, written by whichever thread, are
        // seen here through the acquire of the count.
        const bool accumulate = claim.band == sweep.accumulated.load(std::memory_order_acquire);
        sweep.band(*sweep.harmonics, ring, {claim.band, claim.upward, claim.fresh, accumulate}, swept.sines);
        if (accumulate)
            sweep.accumulated.store(claim.band + 1, std::memory_order_release);
        completed.fetch_add(1, std::memory_order_release);
    }
    return swept;
}

// The rest of the accumulation, in pieces of a bank and a stretch of points,
// small enough that a thread which finishes its bands early takes more of
// them.
constexpr unsigned ondavi_accumulateslices = 4;
constexpr unsigned ondavi_accumulatepieces = ONDAVI_NBANKS * ondavi_accumulateslices;

void ondavi_accumulatepiece(unsigned piece, unsigned accumulated)
{
    const unsigned slice = piece % ondavi_accumulateslices;
    const unsigned first = slice * (ondavi_lastn + 1) / ondavi_accumulateslices;
    const unsigned end = (slice + 1) * (ondavi_lastn + 1) / ondavi_accumulateslices;
    ondavi_accumulate(*ondavi_banks[piece / ondavi_accumulateslices].bank, first, end, accumulated);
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

// Fills the banks from scratch memory laid out as ondavi_scratchbytes says.
void ondavi_fill(void *scratch, unsigned threads)
{
    auto *bytes = static_cast<unsigned char *>(scratch);
    auto *h = new (bytes) t_ondavi_harmonics;
    t_ondavi_ring *rings[ondavi_maxthreads] = {};
    for (unsigned t = 0; t < threads; ++t)
        rings[t] = new (bytes + ondavi_scratchbytes(t)) t_ondavi_ring;
    ondavi_setharmonics(*h);

    const bool avx2 = ondavi_buildmode.avx2 && ondavi_cpu_has_avx2();
    t_ondavi_sweep sweep;
    sweep.harmonics = h;
    sweep.band = avx2 ? ondavi_band_avx2 : ondavi_band_baseline;
    sweep.segments[0] = {0, ondavi_bands};

    // The other threads join the sweep as they start; one that starts late
    // finds fewer bands left, one that cannot start leaves them to the rest.
    // Once every band is done and point 0 is in, the accumulation is shared
    // out in pieces among the threads still there.
    std::atomic<unsigned> completed{0};  // bands done, and 1 for point 0
    std::atomic<unsigned> pieces{0};     // accumulation pieces handed out
    t_ondavi_swept result[ondavi_maxthreads];
    using clock = std::chrono::steady_clock;
    clock::duration delay[ondavi_maxthreads]{}, done[ondavi_maxthreads]{};
    const clock::time_point spawned = clock::now();
    auto work = [&](unsigned t) {
        delay[t] = clock::now() - spawned;
        result[t] = ondavi_sweepbands(sweep, *rings[t], static_cast<int>(t), completed);
        if (t == 0) {
            ondavi_pointzero(*h);
            completed.fetch_add(1, std::memory_order_release);
        }
        done[t] = clock::now() - spawned;
        while (completed.load(std::memory_order_acquire) < ondavi_bands + 1)
            std::this_thread::yield();
        for (unsigned piece; (piece = pieces.fetch_add(1, std::memory_order_relaxed)) < ondavi_accumulatepieces;)
            ondavi_accumulatepiece(piece, sweep.accumulated.load(std::memory_order_relaxed));
    };
    const auto body = [](void *context, unsigned t) { (*static_cast<decltype(work) *>(context))(t); };
    t_ondavi_thread others[ondavi_maxthreads];
    unsigned count = 1;
    while (count < threads && ondavi_startthread(others[count], body, &work, count, ondavi_buildmode.place))
        ++count;
    work(0);
    for (unsigned t = 1; t < count; ++t)
        ondavi_jointhread(others[t]);

    const auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    t_ondavi_buildreport &report = ondavi_buildreport;
    report = {count, avx2, ondavi_pointzerosines, result[0].bands, 0.0};
    report.caller_sines = ondavi_pointzerosines + result[0].sines;
    report.caller_swept_ms = ms(done[0]);
    report.fill_ms = ms(clock::now() - spawned);
    for (unsigned t = 0; t < count; ++t) {
        report.sines += result[t].sines;
        report.last_start_ms = std::max(report.last_start_ms, ms(delay[t]));
        report.last_swept_ms = std::max(report.last_swept_ms, ms(done[t]));
    }
}

}  // namespace

unsigned ondavi_buildthreads()
{
    const unsigned wanted = ondavi_buildmode.threads ? ondavi_buildmode.threads : ondavi_processors();
    return std::clamp(wanted, 1u, ondavi_maxthreads);
}

bool ondavi_fastbuild_enabled() { return ondavi_fastbuild_exact && ondavi_buildmode.fast; }

bool ondavi_fastfillbanks()
{
    const unsigned threads = ondavi_buildthreads();
    const size_t bytes = ondavi_scratchbytes(threads);
    void *scratch = ondavi_host_getbytes(bytes);
    if (!scratch)
        return false;
    ondavi_fill(scratch, threads);
    ondavi_host_freebytes(scratch, bytes);
    return true;
}
