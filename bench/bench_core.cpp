// Cost of the DSP core: nanoseconds per sample of the evaluators over a sweep
// of phases, at harmonic counts on a table (8, 1104) and between tables (12,
// 100), and the time of one full table build and teardown.  Figures only.
#include "object/ondavi.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The tables for the evaluator runs, built once for the process.
void ensure_tables()
{
    if (ondavi_count == 0 && ondavi_maketables())
        ondavi_count = 1;
}

// A sweep like the signal routine's: a phase advancing by a frequency's
// increment, wrapped into [0, 1).
std::vector<float> phase_sweep()
{
    std::vector<float> phases(4096);
    double phase = 0;
    for (float &p : phases) {
        p = static_cast<float>(phase);
        phase += 0.0123456789;
        phase -= phase >= 1.0 ? 1.0 : 0.0;
    }
    return phases;
}

// One sample per iteration, so the time column reads in ns per sample.
void run_wave(benchmark::State &state, t_wavefunc wave)
{
    ensure_tables();
    const auto n = static_cast<unsigned>(state.range(0));
    const std::vector<float> phases = phase_sweep();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(wave(n, phases[i], 0.3f));
        i = (i + 1) % phases.size();
    }
}

void BM_saw(benchmark::State &s) { run_wave(s, ondavi_saw); }
void BM_square(benchmark::State &s) { run_wave(s, ondavi_square); }
void BM_pulse(benchmark::State &s) { run_wave(s, ondavi_pulse); }
void BM_saw_aprox(benchmark::State &s) { run_wave(s, ondavi_saw_aprox); }
void BM_pulse_aprox(benchmark::State &s) { run_wave(s, ondavi_pulse_aprox); }

#define ONDAVI_COUNTS ->Arg(8)->Arg(12)->Arg(100)->Arg(1104)
BENCHMARK(BM_saw) ONDAVI_COUNTS;
BENCHMARK(BM_square) ONDAVI_COUNTS;
BENCHMARK(BM_pulse) ONDAVI_COUNTS;
BENCHMARK(BM_saw_aprox) ONDAVI_COUNTS;
BENCHMARK(BM_pulse_aprox) ONDAVI_COUNTS;

// One whole build and teardown, as the first creation and the last deletion
// of an instance cost.  Runs outside any count the evaluator runs hold.
void BM_table_build(benchmark::State &state)
{
    if (ondavi_count > 0) {
        ondavi_count = 1;
        ondavi_delete(nullptr);
    }
    for (auto _ : state) {
        if (!ondavi_maketables()) {
            state.SkipWithError("table build failed");
            break;
        }
        ondavi_freetables();
    }
}
BENCHMARK(BM_table_build)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
