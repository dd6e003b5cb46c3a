// The table build that the first creation of an instance runs: the plain
// build (the reference) against the fast one, in one process, with one
// thread, two and four.  Each iteration times ondavi_maketables alone (manual
// time); the teardown after it is not counted.
//
// BM_build_ratio alternates plain and fast builds and reports the medians, the
// minima and their ratios, so that a ratio always comes from one run on one
// machine:
//   ondavi_bench --benchmark_filter=BM_build
//   taskset -c 0,1 ondavi_bench --benchmark_filter=BM_build   (two cores)
// BM_build_idle times a fast build after the calling thread has slept, with
// and without the helpers' placement.
#include "object/ondavi.h"
#include "tables/fastbuild.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Tears down any tables the evaluator benchmarks built, as the last deletion
// would; they rebuild them when they run again.
void drop_tables()
{
    if (ondavi_count > 0) {
        ondavi_count = 1;
        ondavi_delete(nullptr);
    }
}

// One build in the given mode, in milliseconds, and its teardown.
double timed_build(t_ondavi_buildmode mode, benchmark::State &state)
{
    const t_ondavi_buildmode saved = ondavi_buildmode;
    ondavi_buildmode = mode;
    const auto start = std::chrono::steady_clock::now();
    const bool built = ondavi_maketables();
    const auto stop = std::chrono::steady_clock::now();
    ondavi_buildmode = saved;
    if (!built) {
        state.SkipWithError("table build failed");
        return 0.0;
    }
    ondavi_freetables();
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void report_fast(benchmark::State &state)
{
    state.counters["threads_used"] = ondavi_buildreport.threads;
    state.counters["avx2"] = ondavi_buildreport.avx2;
    state.counters["sines"] = static_cast<double>(ondavi_buildreport.sines);
    state.counters["caller_bands"] = ondavi_buildreport.caller_bands;
    state.counters["last_start_ms"] = ondavi_buildreport.last_start_ms;
    state.counters["caller_sines"] = static_cast<double>(ondavi_buildreport.caller_sines);
    state.counters["caller_swept_ms"] = ondavi_buildreport.caller_swept_ms;
    state.counters["last_swept_ms"] = ondavi_buildreport.last_swept_ms;
    state.counters["fill_ms"] = ondavi_buildreport.fill_ms;
}

// range(0): 0 plain; 1 to 4 fast with that many threads.  range(1): AVX2.
void BM_build(benchmark::State &state)
{
    drop_tables();
    const bool fast = state.range(0) > 0;
    const t_ondavi_buildmode mode{fast, static_cast<unsigned>(state.range(0)), state.range(1) != 0};
    for (auto _ : state)
        state.SetIterationTime(timed_build(mode, state) * 1e-3);
    if (fast)
        report_fast(state);
}
// The machine these figures come from is shared: other work now and then
// slows a run down.  Each case runs ten times; the minimum shows the cost
// without interference, the median what a build typically takes.
double minimum(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_build)
    ->ArgNames({"threads", "avx2"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({4, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->Repetitions(10)
    ->ComputeStatistics("min", minimum)
    ->ReportAggregatesOnly(true);

// A fast build after the calling thread has slept for 100 ms, as Pd's thread
// sleeps between blocks before a message creates the first instance; the
// other processors are idle too.  range(0): 1 starts the helpers on another
// processor (the default), 0 leaves their placement to the system, which may
// queue them behind the caller.
void BM_build_idle(benchmark::State &state)
{
    drop_tables();
    t_ondavi_buildmode mode;
    mode.place = state.range(0) != 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state.SetIterationTime(timed_build(mode, state) * 1e-3);
    }
    report_fast(state);
}
BENCHMARK(BM_build_idle)
    ->ArgName("place")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ComputeStatistics("min", minimum)
    ->ReportAggregatesOnly(true);

// Plain and fast (the object's default mode) alternately; the reported time
// is the fast build's, the counters the medians and minima of both and their
// ratios.
void BM_build_ratio(benchmark::State &state)
{
    drop_tables();
    std::vector<double> plain, fast, fill, start;
    for (auto _ : state) {
        plain.push_back(timed_build({.fast = false}, state));
        fast.push_back(timed_build({}, state));
        fill.push_back(ondavi_buildreport.fill_ms);
        start.push_back(ondavi_buildreport.last_start_ms);
        state.SetIterationTime(fast.back() * 1e-3);
    }
    if (fast.empty())
        return;
    state.counters["plain_ms"] = median(plain);
    state.counters["fast_ms"] = median(fast);
    state.counters["plain/fast"] = median(plain) / median(fast);
    state.counters["plain_min_ms"] = minimum(plain);
    state.counters["fast_min_ms"] = minimum(fast);
    state.counters["min_plain/min_fast"] = minimum(plain) / minimum(fast);
    report_fast(state);
    // Medians over the run (report_fast gives the last build's).
    state.counters["fill_ms"] = median(fill);
    state.counters["last_start_ms"] = median(start);
}
BENCHMARK(BM_build_ratio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
