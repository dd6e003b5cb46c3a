// The fine table set's build, which the first instance that asks for it runs
// (creation with -fine, or "fine 1"), with one thread, two and four.  Each
// iteration times ondavi_fine_acquire alone (manual time) on banks built
// beforehand; the teardown after it is not counted.
//   taskset -c 0,1 ondavi_bench --benchmark_filter=BM_fine_build   (two cores)
#include "object/ondavi.h"
#include "tables/fastbuild.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void BM_fine_build(benchmark::State &state)
{
    if (ondavi_count == 0 && ondavi_maketables())
        ondavi_count = 1;
    const t_ondavi_buildmode saved = ondavi_buildmode;
    ondavi_buildmode.threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool built = ondavi_fine_acquire();
        const auto stop = std::chrono::steady_clock::now();
        if (!built) {
            state.SkipWithError("fine build failed");
            break;
        }
        ondavi_fine_release();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    ondavi_buildmode = saved;
    state.counters["threads_used"] = ondavi_finereport.threads;
    state.counters["fill_ms"] = ondavi_finereport.fill_ms;
    state.counters["megabytes"] = static_cast<double>(ondavi_finebytes()) * 1e-6;
}
BENCHMARK(BM_fine_build)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
