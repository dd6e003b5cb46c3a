// Fuzzes the block of the sync and phase-modulation modes: every waveform, with and without a master and an offset,
// 1 to 16 voices, each input one channel for every voice or one each, block
// lengths from 1 to 1024, sample rates plausible and not, and signals full
// of NaN, infinities, denormals, huge values, masters that wrap every
// sample or jump, offsets and widths that jump, and frequencies beyond the
// rate; the waveform may change between blocks and a phase may be set.
//
// Properties, for every block:
// - no sanitizer finding (no read or write past a table, an accumulator or
//   a signal);
// - every sample finite and below a bound no working rendering comes near
//   (a residual lost, or left in an accumulator, would grow past it);
// - every phase handed back in [0, 1);
// - the fastest build the processor runs (AVX2, AVX-512) gives the portable build's
//   bits, samples and state alike;
// - each voice plays exactly what the same voice alone plays (its own
//   channel of every input, its own state).
#include "fuzz_input.h"
#include "host_double.h"
#include "object/ondavi.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxVoices = 16;

struct Run {
    std::vector<t_ondavi_residualvoice> voice;
    std::vector<float> acc;
    std::vector<double> phase;
};

Run start(int voices, int n)
{
    Run r;
    r.voice.assign(static_cast<size_t>(voices), ondavi_residual_start());
    r.acc.assign(static_cast<size_t>(voices) * ondavi_residual_accsize(n), 0.0f);
    r.phase.assign(static_cast<size_t>(voices), 0.0);
    return r;
}

// A signal of `channels` channels of n: a constant, a ramp that wraps (a
// master), a pattern, or noise with awkward values.
std::vector<float> pick_signal(fuzz::Input &in, int channels, int n, float top)
{
    std::vector<float> v(static_cast<size_t>(channels * n));
    const uint8_t mode = in.byte() % 5;
    const float c = in.any_float();
    const float step = 1.0f / static_cast<float>(1 + in.byte());
    for (size_t i = 0; i < v.size(); ++i) {
        switch (mode) {
        case 0:
            v[i] = c;
            break;
        case 1:
            v[i] = std::fmod(static_cast<float>(i) * step, 1.0f);
            break;
        case 2:
            v[i] = top * static_cast<float>(in.byte()) / 255.0f - top * 0.25f;
            break;
        case 3:
            v[i] = in.byte() < 40 ? in.any_float() : top * static_cast<float>(i % 13) / 13.0f;
            break;
        default:
            v[i] = static_cast<float>(i % 2);
            break;
        }
    }
    return v;
}

struct Block {
    int voices, n, shape;
    float inv;
    bool sync, pm;
    int width_channels, master_channels, offset_channels;
    std::vector<float> frequency, width, master, offset;
};

// One block of b through r, the state's phases (as the host object keeps
// them) from r.phase; the outputs, voices channels of n.
std::vector<float> play(const Block &b, Run &r, t_ondavi_isa isa)
{
    std::vector<float> out(static_cast<size_t>(b.voices * b.n), -999.0f);
    std::vector<double *> phases;
    for (double &p : r.phase)
        phases.push_back(&p);
    auto stride = [&](int channels) { return channels == 1 ? 0 : b.n; };
    t_ondavi_residualblock<float> blk{b.voices,
                                      b.n,
                                      b.inv,
                                      b.shape,
                                      b.frequency.data(),
                                      b.n,
                                      b.width.data(),
                                      stride(b.width_channels),
                                      b.sync ? b.master.data() : nullptr,
                                      stride(b.master_channels),
                                      b.pm ? b.offset.data() : nullptr,
                                      stride(b.offset_channels),
                                      out.data(),
                                      b.n,
                                      phases.data(),
                                      r.voice.data(),
                                      r.acc.data()};
    ondavi_residual_block(blk, isa);
    return out;
}

// Voice k's channel of a signal of `channels` channels.
std::vector<float> channel(const std::vector<float> &v, int channels, int k, int n)
{
    const int c = channels == 1 ? 0 : k;
    return std::vector<float>(v.begin() + c * n, v.begin() + (c + 1) * n);
}

// The instance that holds the tables for the whole run.
void *anchor = nullptr;

bool same_bits(const void *a, const void *b, size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ondavi_tilde_setup();
    // The tables for the whole run, as a flagged instance would hold them.
    anchor = host::create({host::sym("-sync"), host::sym("saw")});
    host::reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const int voices = 1 + static_cast<int>(in.below(kMaxVoices));
    const int n = 1 + static_cast<int>(in.below(1024));
    // The fastest build this processor runs against the portable one.
    const t_ondavi_isa best = ondavi_best_isa();
    Run portable = start(voices, n), fast = start(voices, n);
    std::vector<Run> alone;
    for (int k = 0; k < voices; ++k)
        alone.push_back(start(1, n));
    const uint8_t flags = in.byte();
    for (int round = 0; round < 6 && !in.empty(); ++round) {
        Block b;
        b.voices = voices;
        b.n = n;
        b.shape = static_cast<int>(in.below(ONDAVI_NWAVES));
        const uint8_t r = in.byte();
        b.inv = r < 200 ? 1.0f / 44100.0f : 1.0f / in.any_float();
        b.sync = flags & 1;
        b.pm = (flags & 2) != 0;
        b.width_channels = in.byte() & 1 ? voices : 1;
        b.master_channels = in.byte() & 1 ? voices : 1;
        b.offset_channels = in.byte() & 1 ? voices : 1;
        b.frequency = pick_signal(in, voices, n, 30000.0f);
        b.width = pick_signal(in, b.width_channels, n, 2.0f);
        b.master = pick_signal(in, b.master_channels, n, 1.0f);
        b.offset = pick_signal(in, b.offset_channels, n, 4.0f);
        // Now and then a phase set between blocks, as "ft1" or "phases" do.
        if (in.byte() < 24) {
            const int k = static_cast<int>(in.below(static_cast<unsigned>(voices)));
            const double p = in.any_float();
            portable.phase[static_cast<size_t>(k)] = fast.phase[static_cast<size_t>(k)] = p;
            alone[static_cast<size_t>(k)].phase[0] = p;
        }
        const std::vector<float> out = play(b, portable, t_ondavi_isa::baseline);
        for (float v : out)
            FUZZ_REQUIRE(std::isfinite(v) && std::fabs(v) < 1e7f);
        for (double p : portable.phase)
            FUZZ_REQUIRE(p >= 0.0 && p < 1.0);
        if (best != t_ondavi_isa::baseline) {
            const std::vector<float> other = play(b, fast, best);
            FUZZ_REQUIRE(same_bits(out.data(), other.data(), out.size() * sizeof(float)));
            FUZZ_REQUIRE(same_bits(portable.phase.data(), fast.phase.data(), portable.phase.size() * sizeof(double)));
            FUZZ_REQUIRE(same_bits(portable.acc.data(), fast.acc.data(), portable.acc.size() * sizeof(float)));
        }
        for (int k = 0; k < voices; ++k) {
            Block one = b;
            one.voices = 1;
            one.width_channels = one.master_channels = one.offset_channels = 1;
            one.frequency = channel(b.frequency, voices, k, n);
            one.width = channel(b.width, b.width_channels, k, n);
            one.master = channel(b.master, b.master_channels, k, n);
            one.offset = channel(b.offset, b.offset_channels, k, n);
            const std::vector<float> solo = play(one, alone[static_cast<size_t>(k)], t_ondavi_isa::baseline);
            FUZZ_REQUIRE(same_bits(solo.data(), out.data() + k * n, static_cast<size_t>(n) * sizeof(float)));
        }
    }
    return 0;
}
