// Per-voice cost of many voices in one instance: V voices through the
// voices' kernel, against V single-channel instances (the block path, one
// record each) and V copies of Pd's [osc~] loop, all in 64-sample blocks at
// 44100 Hz, in one run.  Reported per voice and sample:
// ns = 1e9 / items_per_second, items = voices x samples.
//
//   build-perf/bench/ondavi_bench --benchmark_filter=Voices
//   scripts/bench-ratios.sh --voices (medians and ratios to [osc~])
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "block/voices.h"
#include "object/ondavi.h"
#include "object/perform.h"
#include "osc_loop.h"

namespace {

constexpr float rate = 44100.0f;
constexpr int block = 64;
constexpr int samples = 1024;  // per voice and iteration

void tables()
{
    if (ondavi_count == 0) {
        ondavi_maketables();
        ondavi_count = 1;
    }
}

// Voice v's frequency: f for all, or for f = 0 a chord spread over five
// octaves from 55 Hz (mixed pitches, so mixed harmonic counts); for f = -1
// that chord with a vibrato of 1 % at 5 Hz (every frequency varying); for
// f = -2 the chord under frequency modulation, each voice at its own pitch
// and half its depth (the low voices' counts change at every sample).
float pitch(float f, int v) { return f > 0.0f ? f : 55.0f * std::pow(2.0f, static_cast<float>(v % 36) / 7.0f); }

// Channels of `samples` end to end, as the host lays out a signal.
std::vector<float> frequency_input(float f, int voices)
{
    constexpr double tau = 6.283185307179586;
    std::vector<float> v(static_cast<size_t>(voices * samples));
    for (int k = 0; k < voices; ++k)
        for (int i = 0; i < samples; ++i) {
            const float note = pitch(f, k);
            const float moving = f == -1.0f   ? 0.01f * static_cast<float>(std::sin(tau * 5.0 * i / rate + k))
                                 : f == -2.0f ? 0.5f * static_cast<float>(std::sin(tau * note * i / rate))
                                              : 0.0f;
            v[static_cast<size_t>(k * samples + i)] = note * (1.0f + moving);
        }
    return v;
}

t_wavefunc evaluator(const char *name, bool exact)
{
    const t_ondavi_wave *w = ondavi_findwave(gensym(name));
    return exact ? w->exact : w->approximate;
}

// Blocks of all voices through the kernel.  Block b of the input is
// gathered into the host's layout for one block (channels of 64 samples).
void voices(benchmark::State &state, const char *name, bool exact, float f, int count)
{
    tables();
    const std::vector<float> frequency = frequency_input(f, count);
    std::vector<float> fin(static_cast<size_t>(count * block)), width(static_cast<size_t>(block), 0.3f),
        out(static_cast<size_t>(count * block));
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < block; ++i)
            fin[static_cast<size_t>(k * block + i)] = frequency[static_cast<size_t>(k * samples + i)];
    std::vector<uint8_t> memory(ondavi_voices_scratchbytes(count, block));
    t_ondavi_voicescratch scratch = ondavi_voices_layout(memory.data(), count, block);
    std::vector<double> phase(static_cast<size_t>(count), 0.0);
    t_ondavi_voiceblock b{};
    b.c = {1.0f / rate, rate * 0.5f - 1.0f, ONDAVI_MAXHARMONICS};
    const t_ondavi_waveentry entry = ondavi_waveentry(evaluator(name, exact));
    b.wave = {evaluator(name, exact), entry.index, entry.approximate};
    b.voices = count;
    b.n = block;
    b.frequency = fin.data();
    b.frequency_stride = block;
    b.width = width.data();
    b.width_stride = 0;
    b.out = out.data();
    b.out_stride = block;
    b.phase = phase.data();
    b.scratch = &scratch;
    const t_ondavi_isa isa = ondavi_best_isa();
    for (auto _ : state) {
        for (int i = 0; i < samples; i += block)
            ondavi_voices_block(b, isa);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count) * samples);
}

// As many single-channel instances, each its own record and block path.
void singles(benchmark::State &state, const char *name, bool exact, float f, int count)
{
    tables();
    const std::vector<float> frequency = frequency_input(f, count);
    const std::vector<float> width(static_cast<size_t>(samples), 0.3f);
    std::vector<float> out(frequency.size());
    std::vector<t_ondavi> x(static_cast<size_t>(count));
    for (t_ondavi &r : x) {
        r = t_ondavi{};
        r.x_maxharmonics = ONDAVI_MAXHARMONICS;
        r.x_wave = evaluator(name, exact);
    }
    const t_ondavi_path path = ondavi_best_path();
    for (auto _ : state) {
        for (int i = 0; i < samples; i += block)
            for (int k = 0; k < count; ++k)
                ondavi_perform_with(&x[static_cast<size_t>(k)], rate, frequency.data() + k * samples + i,
                                    width.data() + i, out.data() + k * samples + i, block, path);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count) * samples);
}

// As many copies of Pd's [osc~] loop (osc_loop.h), one per voice, block by
// block as the host runs them.
void osc_like(benchmark::State &state, float f, int count)
{
    const std::vector<float> frequency = frequency_input(f, count);
    std::vector<float> out(frequency.size());
    std::vector<double> phases(static_cast<size_t>(count), 0.0);
    for (auto _ : state) {
        for (int b = 0; b < samples; b += block)
            for (int k = 0; k < count; ++k)
                osc_loop::block(phases[static_cast<size_t>(k)], frequency.data() + k * samples + b,
                                out.data() + k * samples + b, block, rate);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count) * samples);
}

// The block form alone over one call's lanes of ramps (four voices of 64
// samples at f, as the voices' loop hands them over): what the kernel costs
// without the first pass and the voices' loop around it.
void form_alone(benchmark::State &state, const char *name, bool exact, float f)
{
    tables();
    constexpr int voices = ONDAVI_STRETCH / block;
    const t_wavefunc wave = evaluator(name, exact);
    const t_ondavi_waveentry entry = ondavi_waveentry(wave);
    const t_ondavi_blockfunc form = ondavi_blockform({wave, entry.index, entry.approximate}, ondavi_best_isa());
    const t_ondavi_blockconst c{1.0f / rate, rate * 0.5f - 1.0f, ONDAVI_MAXHARMONICS};
    std::vector<float> phase(ONDAVI_STRETCH + ONDAVI_MAXLANES), width(ONDAVI_STRETCH, 0.3f), out(ONDAVI_STRETCH);
    std::vector<unsigned int> count(phase.size());
    std::vector<uint32_t> keep(phase.size());
    std::vector<t_ondavi_ramp> ramp(voices);
    const std::vector<float> fin(block, f);
    for (int v = 0; v < voices; ++v) {
        bool uniform = false;
        const auto row = static_cast<size_t>(v * block);
        ondavi_firstpass(c, ONDAVI_WRAPBIAS + 0.1 * v, fin.data(), block, phase.data() + row, count.data() + row,
                         keep.data() + row, ondavi_best_isa(), uniform, &ramp[static_cast<size_t>(v)]);
    }
    for (auto _ : state) {
        form({phase.data(), count.data(), keep.data(), width.data(), out.data(), ONDAVI_STRETCH, wave, true, true,
              &ondavi_tables_default, ramp.data(), block});
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ONDAVI_STRETCH);
}

// The first pass's short route alone: 16 voices of one constant pitch each,
// block by block, as the voices' loop runs it before any block form (each
// voice's step kept from the block before).
void firstpass_ramps(benchmark::State &state)
{
    constexpr int count = 16;
    const t_ondavi_blockconst c{1.0f / rate, rate * 0.5f - 1.0f, ONDAVI_MAXHARMONICS};
    const std::vector<float> frequency = frequency_input(1234.0f, count);
    std::vector<double> a(count, ONDAVI_WRAPBIAS);
    std::vector<t_ondavi_ramp> ramp(count);
    std::vector<unsigned int> counts(count);
    std::vector<t_ondavi_rampstep> held(count, t_ondavi_rampstep{});
    const t_ondavi_isa isa = ondavi_best_isa();
    for (auto _ : state) {
        for (int i = 0; i < samples; i += block)
            ondavi_firstpass_ramps(c, a.data(), frequency.data() + i, samples, count, block, isa, ramp.data(),
                                   counts.data(), 1, held.data());
        benchmark::DoNotOptimize(ramp.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count * samples);
}

const char *const waves[] = {"saw", "rsaw", "square", "triangle", "sawtriangle", "pulse"};

// Frequencies whose harmonic count at 44100 Hz is 96 + r: one for each
// class r of the count modulo 8, which decides an exact evaluator's direct
// terms.
float of_class(int r) { return 22049.0f / (96.0f + static_cast<float>(r) + 0.5f); }

void add_group(const std::string &group, const char *name, bool exact, float f, int count)
{
    benchmark::RegisterBenchmark((group + "osc").c_str(), osc_like, f, count);
    benchmark::RegisterBenchmark((group + "voices").c_str(), voices, name, exact, f, count);
    benchmark::RegisterBenchmark((group + "single").c_str(), singles, name, exact, f, count);
}

// Names: Voices/<wave>/<mode>/<voices>/<frequency, 0 mixed, -1 vibrato, -2 FM>/<what>,
// VoiceClass/<wave>/exact/16/<class>/<what>, Form/<wave>/<mode>/<frequency> and
// FirstPassRamps/16.
int register_all()
{
    for (const char *name : waves)
        for (int exact = 1; exact >= 0; --exact)
            for (int count : {8, 16, 64})
                for (float f : {110.0f, 1234.0f, 4321.0f, 0.0f, -1.0f, -2.0f})
                    add_group(std::string("Voices/") + name + (exact ? "/exact/" : "/approximate/") +
                                  std::to_string(count) + "/" + std::to_string(static_cast<int>(f)) + "/",
                              name, exact != 0, f, count);
    for (const char *name : waves)
        for (int r = 0; r < 8; ++r)
            add_group(std::string("VoiceClass/") + name + "/exact/16/" + std::to_string(r) + "/", name, true,
                      of_class(r), 16);
    for (const char *name : {"saw", "square", "pulse"})
        for (int exact = 1; exact >= 0; --exact)
            for (float f : {1378.0f, 1102.0f})
                benchmark::RegisterBenchmark((std::string("Form/") + name + (exact ? "/exact/" : "/approximate/") +
                                              std::to_string(static_cast<int>(f)))
                                                 .c_str(),
                                             form_alone, name, exact != 0, f);
    benchmark::RegisterBenchmark("FirstPassRamps/16", firstpass_ramps);
    return 0;
}
const int registered = register_all();

}  // namespace
