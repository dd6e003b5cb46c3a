// The fine table set: its build, which the first instance that asks for it
// runs (creation with -fine, or "fine 1"), with one thread, two and four,
// each iteration timing ondavi_fine_acquire alone (manual time) on banks
// built beforehand; and the per-sample cost of the fine set against the
// banks, one instance and 16 voices, the two alternated block by block in
// one benchmark so that their ratio comes from the same moments of a shared
// machine.
//   taskset -c 0,1 ondavi_bench --benchmark_filter=BM_fine_build   (two cores;
//                  BM_fine_build_ratio alternates it with the banks' build)
//   ondavi_bench --benchmark_filter=BM_fine_cost    (the best path; /avx2 and
//                  /baseline end the names of the others; /steady, /vibrato,
//                  /glide and /fm name how the pitch moves)
#include "block/voices.h"
#include "object/ondavi.h"
#include "object/perform.h"
#include "tables/fastbuild.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

double median_of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The banks' build and the fine set's alternating in one run, with the
// default threads: their medians and minima, and the ratio of the medians,
// so that a figure taken on a shared machine has the banks' own beside it.
void BM_fine_build_ratio(benchmark::State &state)
{
    using clock = std::chrono::steady_clock;
    const auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    if (ondavi_count > 0) {
        ondavi_count = 1;
        ondavi_delete(nullptr);
    }
    std::vector<double> banks, fine;
    for (auto _ : state) {
        auto start = clock::now();
        const bool built = ondavi_maketables();
        banks.push_back(ms(clock::now() - start));
        ondavi_count = 1;
        start = clock::now();
        const bool fine_built = built && ondavi_fine_acquire();
        fine.push_back(ms(clock::now() - start));
        if (!fine_built) {
            state.SkipWithError("build failed");
            break;
        }
        ondavi_fine_release();
        ondavi_delete(nullptr);
        state.SetIterationTime(1e-3 * (banks.back() + fine.back()));
    }
    state.counters["banks_median_ms"] = median_of(banks);
    state.counters["banks_min_ms"] = *std::min_element(banks.begin(), banks.end());
    state.counters["fine_median_ms"] = median_of(fine);
    state.counters["fine_min_ms"] = *std::min_element(fine.begin(), fine.end());
    state.counters["fine_over_banks"] = median_of(fine) / median_of(banks);
}
BENCHMARK(BM_fine_build_ratio)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr float rate = 44100.0f;
constexpr int block = 64;
const char *const waves[] = {"saw", "square", "triangle", "sawtriangle", "pulse"};

// How the pitch moves: held; a vibrato of half a semitone at 5.5 Hz; a
// glide up an octave and back; frequency modulation at the note's own
// frequency, half its depth (the count changes every few samples).
enum class t_motion { steady, vibrato, glide, fm };
const char *const motions[] = {"steady", "vibrato", "glide", "fm"};

// The frequency at sample t of a note at hz.
float frequency_at(t_motion motion, float hz, int t, int total)
{
    constexpr double pi = 3.14159265358979323846;
    const double time = t / static_cast<double>(rate);
    switch (motion) {
    case t_motion::steady:
        break;
    case t_motion::vibrato:
        return hz * static_cast<float>(std::pow(2.0, std::sin(2.0 * pi * 5.5 * time) / 24.0));
    case t_motion::glide:
        return hz * static_cast<float>(std::pow(2.0, 1.0 - std::abs(2.0 * t / total - 1.0)));
    case t_motion::fm:
        return hz * static_cast<float>(1.0 + 0.5 * std::sin(2.0 * pi * hz * time));
    }
    return hz;
}

// Blocks of input a player cycles through: 0.19 s, longer than a vibrato's
// cycle.
constexpr int input_blocks = 128;

// One instance's blocks or one set of voices', on the banks or the fine set.
struct t_player {
    int voices;
    int at = 0;  // the input's next block
    std::vector<float> frequency, width, out;
    std::vector<uint8_t> memory;
    t_ondavi_voicescratch scratch{};
    std::vector<double> phase;
    t_ondavi record{};

    t_ondavi_isa isa;

    t_player(const char *name, bool exact, float hz, int count, t_ondavi_isa path, t_motion motion)
        : voices(count), isa(path), frequency(static_cast<size_t>(input_blocks * count * block)), width(block, 0.3f),
          out(static_cast<size_t>(count * block)), phase(static_cast<size_t>(count), 0.0)
    {
        // A chord over two octaves from hz: mixed counts, all low.  Each
        // block holds every voice's channel, one after the other.
        constexpr int total = input_blocks * block;
        for (int k = 0; k < count; ++k) {
            const float note = hz * std::pow(2.0f, static_cast<float>(k % 16) / 8.0f);
            for (int t = 0; t < total; ++t)
                frequency[static_cast<size_t>((t / block * count + k) * block + t % block)] =
                    frequency_at(motion, note, t, total);
        }
        const t_ondavi_wave *w = ondavi_findwave(gensym(name));
        record.x_maxharmonics = ONDAVI_MAXHARMONICS;
        record.x_wave = exact ? w->exact : w->approximate;
        memory.resize(ondavi_voices_scratchbytes(count, block));
        scratch = ondavi_voices_layout(memory.data(), count, block);
    }
    void play(bool fine)
    {
        record.x_flags.fine = fine;
        const float *input = frequency.data() + static_cast<ptrdiff_t>(at) * voices * block;
        at = (at + 1) % input_blocks;
        if (voices == 1) {
            const t_ondavi_path path = isa == t_ondavi_isa::avx512 ? t_ondavi_path::avx512
                                       : isa == t_ondavi_isa::avx2 ? t_ondavi_path::avx2
                                                                   : t_ondavi_path::baseline;
            ondavi_perform_with(&record, rate, input, width.data(), out.data(), block, path);
            return;
        }
        t_ondavi_voiceblock b{};
        b.c = {1.0f / rate, rate * 0.5f - 1.0f, ONDAVI_MAXHARMONICS};
        b.wave = ondavi_blockstate_of(&record).wave;
        b.voices = voices;
        b.n = block;
        b.frequency = input;
        b.frequency_stride = block;
        b.width = width.data();
        b.out = out.data();
        b.out_stride = block;
        b.phase = phase.data();
        b.scratch = &scratch;
        ondavi_voices_block(b, isa);
    }
};

// Alternating 16 blocks on the banks and 16 on the fine set; reports both
// medians (ns per voice and sample) and their ratio.
void BM_fine_cost(benchmark::State &state, const char *name, bool exact, float hz, int voices, t_ondavi_isa isa,
                  t_motion motion)
{
    if (ondavi_count == 0 && ondavi_maketables())
        ondavi_count = 1;
    if (ondavi_fine_count == 0 && !ondavi_fine_acquire()) {
        state.SkipWithError("fine build failed");
        return;
    }
    t_player player(name, exact, hz, voices, isa, motion);
    std::vector<double> banks, fine;
    using clock = std::chrono::steady_clock;
    const auto timed = [&](bool on) {
        const auto start = clock::now();
        for (int i = 0; i < 16; ++i)
            player.play(on);
        benchmark::DoNotOptimize(player.out.data());
        return std::chrono::duration<double, std::nano>(clock::now() - start).count() / (16.0 * block * voices);
    };
    for (auto _ : state) {
        banks.push_back(timed(false));
        fine.push_back(timed(true));
    }
    state.counters["banks_ns"] = median_of(banks);
    state.counters["fine_ns"] = median_of(fine);
    state.counters["ratio"] = median_of(fine) / median_of(banks);
}

// Every instruction set of the block path that this processor runs, the
// best one first (the names alone, for the others).
int register_costs()
{
    struct t_isa {
        const char *name;
        t_ondavi_isa isa;
        bool runs;
    };
    const t_isa isas[] = {{"", ondavi_best_isa(), true},
                          {"/avx2", t_ondavi_isa::avx2, ondavi_cpu_has_avx2()},
                          {"/baseline", t_ondavi_isa::baseline, true}};
    for (const t_isa &isa : isas)
        for (const char *name : waves)
            for (const bool exact : {true, false})
                for (const int voices : {1, 16})
                    for (int m = 0; m < 4; ++m) {
                        if (!isa.runs || (*isa.name && isa.isa == ondavi_best_isa()))
                            continue;
                        const std::string label = std::string("BM_fine_cost/") + name +
                                                  (exact ? "/exact" : "/approximate") + "/55/" +
                                                  std::to_string(voices) + "/" + motions[m] + isa.name;
                        benchmark::RegisterBenchmark(label.c_str(), BM_fine_cost, name, exact, 55.0f, voices, isa.isa,
                                                     static_cast<t_motion>(m));
                    }
    return 0;
}
const int registered = register_costs();

}  // namespace
