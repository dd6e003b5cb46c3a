// Per-sample cost of the signal routine: whole 64-sample blocks at 44100 Hz
// for every waveform, exact and approximate, at 20 Hz (N = 1102), 110, 1234
// and 4321 Hz, with a constant, a swept, a stepped frequency (the sweep held
// over each block: the same counts, each held), one under frequency
// modulation and one with a vibrato, through the plain
// path (one evaluator call per sample) and the block path (baseline and
// AVX2), all in one run, each group next to the loop of Pd's [osc~] ("osc").
// Reported per sample: ns/sample = 1e9 / items_per_second.
//
//   build/perf/bench/ondavi_bench --benchmark_filter=Perform
//   scripts/bench-ratios.sh          (medians and ratios to [osc~])
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "numeric/accumulator.h"
#include "object/ondavi.h"
#include "object/perform.h"
#include "osc_loop.h"

namespace {

constexpr float rate = 44100.0f;
constexpr int block = 64;
constexpr int samples = 4096;  // per iteration
constexpr int blocks = samples / block;

const char *const waves[] = {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"};
const float frequencies[] = {20.0f, 110.0f, 1234.0f, 4321.0f};
const char *const paths[] = {"plain", "baseline", "avx2", "avx512"};

void tables()
{
    if (ondavi_count == 0) {
        ondavi_maketables();
        ondavi_count = 1;
    }
}

// Frequency input: constant; swept over +-25 % by a 0.25 Hz sine as in
// scripts/bench-pd.sh, so the harmonic count changes as it runs; or that
// sweep held at its value at each block's start, which visits the same
// counts for as long with a constant frequency in every block, so that
// swept against stepped is what the change within a block costs and not
// the arithmetic of the counts it visits; or frequency modulation at the
// note's own frequency, half its depth, at which the count changes every
// sample or every few; or a vibrato of half a semitone at 5.5 Hz (the
// samples hold half its cycle, through its fastest change and a turn).
enum t_input { constant, swept, stepped, fm, vibrato };
const char *const inputs[] = {"/constant/", "/swept/", "/stepped/", "/fm/", "/vibrato/"};
std::vector<float> frequency_input(float f, int input)
{
    constexpr double tau = 6.283185307179586;
    std::vector<float> v(samples, f);
    if (input == fm)
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = f * (1.0f + 0.5f * static_cast<float>(std::sin(tau * f * i / rate)));
    else if (input == vibrato)
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = f * static_cast<float>(std::pow(2.0, std::sin(tau * 5.5 * i / rate) / 24.0));
    else if (input != constant)
        for (size_t i = 0; i < v.size(); ++i) {
            const size_t at = input == stepped ? i / block * block : i;
            v[i] = f + 0.25f * f * static_cast<float>(std::sin(tau * 0.25 * at / rate + 1.0));
        }
    return v;
}

void run(benchmark::State &state, const char *name, bool exact, float f, int swept, t_ondavi_path path, int length)
{
    tables();
    const t_ondavi_wave *w = ondavi_findwave(gensym(name));
    const t_wavefunc wave = exact ? w->exact : w->approximate;
    t_ondavi x{};
    x.x_maxharmonics = ONDAVI_MAXHARMONICS;
    x.x_wave = wave;
    const std::vector<float> frequency = frequency_input(f, swept);
    const std::vector<float> width(frequency.size(), 0.3f);
    std::vector<float> out(frequency.size());
    for (auto _ : state) {
        for (int b = 0; b + length <= samples; b += length)
            ondavi_perform_with(&x, rate, frequency.data() + b, width.data() + b, out.data() + b, length, path);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frequency.size()));
}

// For scale within this run: Pd's [osc~] loop (osc_loop.h).
void osc_like(benchmark::State &state, float f, int swept, int length)
{
    const std::vector<float> frequency = frequency_input(f, swept);
    std::vector<float> out(frequency.size());
    double phase = 0.0;
    for (auto _ : state) {
        for (int b = 0; b + length <= samples; b += length)
            osc_loop::block(phase, frequency.data() + b, out.data() + b, length, rate);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frequency.size()));
}

// The block path's first pass alone (phases and counts of 64-sample
// stretches), to show what the accumulator costs beside the evaluators.
void lanes_only(benchmark::State &state, float f, int swept)
{
    const std::vector<float> frequency = frequency_input(f, swept);
    alignas(64) float phase[ONDAVI_STRETCH];
    alignas(64) unsigned int count[ONDAVI_STRETCH];
    alignas(64) uint32_t keep[ONDAVI_STRETCH];
    const t_ondavi_blockconst c{1.0f / rate, rate * 0.5f - 1.0f, ONDAVI_MAXHARMONICS};
    double a = ONDAVI_WRAPBIAS;
    for (auto _ : state) {
        for (int b = 0; b < blocks; ++b) {
            bool uniform = false;
            a = ondavi_firstpass(c, a, frequency.data() + b * block, block, phase, count, keep, ondavi_best_isa(),
                                 uniform);
            benchmark::DoNotOptimize(phase);
            benchmark::DoNotOptimize(count);
            // Back into one cycle, as the routine's wrap at the block's end.
            a = ONDAVI_WRAPBIAS + ondavi_wrap(a);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frequency.size()));
}

// Each group (waveform, mode, frequency, sweep) starts with the [osc~] loop
// at the same frequency, so that every ratio compares figures measured side
// by side, whatever else the machine is doing.
int register_all()
{
    // What a block costs besides its samples: the same 4096 samples in
    // blocks of 8 to 256 (Pd's [block~] sets the length).
    for (int length : {8, 16, 32, 64, 128, 256}) {
        const std::string group = "BlockLength/saw/approximate/1234/" + std::to_string(length) + "/";
        benchmark::RegisterBenchmark((group + "osc").c_str(), osc_like, 1234.0f, constant, length);
        if (ondavi_cpu_has_avx2())
            benchmark::RegisterBenchmark((group + "avx2").c_str(), run, "saw", false, 1234.0f, constant,
                                         t_ondavi_path::avx2, length);
    }
    for (float f : frequencies)
        for (int swept = constant; swept <= stepped; ++swept) {
            const std::string group = "Lanes/" + std::to_string(static_cast<int>(f)) + inputs[swept];
            benchmark::RegisterBenchmark((group + "osc").c_str(), osc_like, f, swept, block);
            benchmark::RegisterBenchmark((group + "fill").c_str(), lanes_only, f, swept);
        }
    for (const char *name : waves)
        for (int exact = 1; exact >= 0; --exact)
            for (float f : frequencies)
                for (int swept = constant; swept <= vibrato; ++swept) {
                    const std::string group = std::string("Perform/") + name + (exact ? "/exact/" : "/approximate/") +
                                              std::to_string(static_cast<int>(f)) + inputs[swept];
                    benchmark::RegisterBenchmark((group + "osc").c_str(), osc_like, f, swept, block);
                    for (int p = 0; p < 4; ++p) {
                        if ((p == 2 && !ondavi_cpu_has_avx2()) || (p == 3 && !ondavi_cpu_has_avx512()))
                            continue;
                        benchmark::RegisterBenchmark((group + paths[p]).c_str(), run, name, exact != 0, f, swept,
                                                     static_cast<t_ondavi_path>(p), block);
                    }
                }
    return 0;
}
const int registered = register_all();

}  // namespace
