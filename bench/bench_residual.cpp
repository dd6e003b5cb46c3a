// Cost of the sync mode: V voices of [ondavi~ -sync WAVE] whose master is
// a phasor at M Hz and whose frequency is 4 M (hard sync at ratio 4),
// through the residual block, against V copies of Pd's [osc~] loop at 4 M,
// in 64-sample blocks at 44100 Hz, in one run.  Reported per voice and
// sample: ns = 1e9 / items_per_second, items = voices x samples.
//
//   build/perf/bench/ondavi_bench --benchmark_filter=Sync
//   scripts/bench-ratios.sh --sync (medians and ratios to [osc~])
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "block/residual.h"
#include "object/ondavi.h"
#include "osc_loop.h"

namespace {

constexpr float rate = 44100.0f;
constexpr int block = 64;
constexpr int samples = 1024;  // per voice and iteration

// One iteration's master phases, as [phasor~] gives them.
std::vector<float> phasor(float f)
{
    std::vector<float> m(samples);
    double phase = 0.0;
    for (float &v : m) {
        v = static_cast<float>(phase);
        phase += static_cast<double>(f / rate);
        phase -= phase >= 1.0 ? 1.0 : 0.0;
    }
    return m;
}

void sync(benchmark::State &state, int entry, float master, int voices)
{
    // The tables live for the process, as an instance would hold them.
    if (ondavi_count == 0 && ondavi_maketables())
        ondavi_count = 1;
    if (!ondavi_needresiduals())
        return;
    const std::vector<float> m = phasor(master);
    const std::vector<float> frequency(static_cast<size_t>(voices * block), 4.0f * master);
    const std::vector<float> width(block, 0.3f);
    std::vector<float> out(static_cast<size_t>(voices * block));
    std::vector<t_ondavi_residualvoice> state_of(static_cast<size_t>(voices), ondavi_residual_start());
    std::vector<float> acc(static_cast<size_t>(voices) * ondavi_residual_accsize(block));
    std::vector<double> phase(static_cast<size_t>(voices), 0.0);
    std::vector<double *> phases;
    for (double &p : phase)
        phases.push_back(&p);
    t_ondavi_residualblock<float> b{};
    b.voices = voices;
    b.n = block;
    b.inv = 1.0f / rate;
    b.shape = entry;
    b.frequency = frequency.data();
    b.frequency_stride = block;
    b.width = width.data();
    b.out = out.data();
    b.out_stride = block;
    b.phase = phases.data();
    b.voice = state_of.data();
    b.acc = acc.data();
    for (auto _ : state) {
        for (int i = 0; i < samples; i += block) {
            b.master = m.data() + i;  // one master channel for every voice
            ondavi_residual_block(b);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(voices) * samples);
}

void osc_like(benchmark::State &state, float f, int voices)
{
    const std::vector<float> frequency(samples, f);
    std::vector<float> out(static_cast<size_t>(voices * samples));
    std::vector<double> phases(static_cast<size_t>(voices), 0.0);
    for (auto _ : state) {
        for (int i = 0; i < samples; i += block)
            for (int k = 0; k < voices; ++k)
                osc_loop::block(phases[static_cast<size_t>(k)], frequency.data() + i, out.data() + k * samples + i,
                                block, rate);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(voices) * samples);
}

// Names: Sync/<wave>/<master Hz>/<voices>/<what>.
int register_all()
{
    for (unsigned entry = 0; entry < ONDAVI_NWAVES; ++entry)
        for (float master : {110.0f, 440.0f})
            for (int voices : {1, 16}) {
                const std::string group = std::string("Sync/") + ondavi_catalogue[entry].name + "/" +
                                          std::to_string(static_cast<int>(master)) + "/" + std::to_string(voices) + "/";
                benchmark::RegisterBenchmark((group + "osc").c_str(), osc_like, 4.0f * master, voices);
                benchmark::RegisterBenchmark((group + "sync").c_str(), sync, static_cast<int>(entry), master, voices);
            }
    return 0;
}
const int registered = register_all();

}  // namespace
