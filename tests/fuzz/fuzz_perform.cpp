// Fuzzes the signal routine: any evaluator, on the banks or on the fine
// table set, sample rate, starting phase, cutoff and maximum, block lengths
// from 1 to 4096, and frequency and width vectors full of NaN, infinities,
// denormals, negative and huge values.
//
// The routine hands each block to one of its paths (block/block.h): the plain
// one, a sample at a time, is the reference; the block path, portable or
// with AVX2 or AVX-512, computes the same samples a block at a time.  The plain path
// runs with a sine source that checks every direct term's table read; the
// block paths need the four-point source itself (with any other they fall
// back to one call per sample), so they run with it.
//
// Properties, for every block:
// - no sanitizer finding; the routine returns the position after its words;
// - the stored phase lies in [0, 1) and the Nyquist limit is sr * 0.5 - 1;
// - a sample whose frequency is not above 0 is exactly +0;
// - every other sample (for the pulse: with a width in [-2, 3]) is finite and
//   within the derived bound for counts up to the maximum (bounds.cpp);
// - every direct term's sine read inside the sine table (plain path);
// - the block paths (portable, and AVX2 and AVX-512 where the processor has
//   them) and the routine as the host calls it equal the plain path to the
//   bit, samples and stored phase alike, the routine also with its output
//   written into the frequency buffer or into the width buffer.
//
// Work cap: above 1108 harmonics an exact evaluator sums one sine per
// harmonic beyond 1104 for every sample, so a block with such a maximum is
// shortened to at most 2^16 / (maximum - 1104) samples; that keeps one run
// near a millisecond.
#include "bounds.h"
#include "fuzz_input.h"
#include "object/perform.h"
#include "table_checks.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool has_avx2 = false, has_avx512 = false;

enum class Alias { none, frequency, width };

struct Block {
    t_ondavi record;
    float sr;
    std::vector<t_sample> frequency, width;
};

struct Result {
    std::vector<t_sample> out;
    double phase;
    float nyquist;
};

float pick_rate(fuzz::Input &in)
{
    static constexpr float rates[] = {44100, 48000, 96000, 8000, 22050, 192000, 1, 0.5f};
    const uint8_t b = in.byte();
    return b < 192 ? rates[b % 8] : in.any_float();
}

unsigned pick_maximum(fuzz::Input &in)
{
    switch (in.byte() % 4) {
    case 0:
        return ONDAVI_MAXHARMONICS;
    case 1:
        return in.below(64);
    case 2:
        return 1100 + in.below(16);
    default:
        return in.below(fuzz::max_bounded_n + 1);
    }
}

// A signal vector: a constant, a short pattern repeated, or noise mixing
// plausible values with awkward ones.
std::vector<t_sample> pick_signal(fuzz::Input &in, size_t n, float plausible_top)
{
    std::vector<t_sample> v(n);
    const uint8_t mode = in.byte() % 4;
    if (mode == 0) {
        const float c = in.any_float();
        for (auto &s : v)
            s = c;
    } else if (mode == 1) {
        float pattern[8];
        const unsigned k = in.byte() % 8 + 1;
        for (unsigned i = 0; i < k; ++i)
            pattern[i] = in.any_float();
        for (size_t i = 0; i < n; ++i)
            v[i] = pattern[i % k];
    } else {
        fuzz::Noise noise(in.u32());
        const uint8_t odd_share = in.byte();  // out of 256: how often a special value
        for (auto &s : v) {
            const uint32_t r = noise.next();
            s = (r & 0xff) < odd_share ? fuzz::Input::special(r >> 8)
                                       : plausible_top * static_cast<float>(r >> 8) / 16777216.0f -
                                             (mode == 3 ? plausible_top * 0.25f : 0.0f);
        }
    }
    return v;
}

// One of the paths directly, output in a buffer of its own.
Result run_path(const Block &b, t_ondavi_path path)
{
    t_ondavi x = b.record;
    std::vector<t_sample> out(b.frequency.size(), -7.0f);
    ondavi_perform_with(&x, b.sr, b.frequency.data(), b.width.data(), out.data(), static_cast<int>(out.size()), path);
    return {out, x.x_phase, x.x_nyquist};
}

// The routine as the host calls it.
Result run(const Block &b, Alias alias)
{
    t_ondavi x = b.record;
    std::vector<t_sample> frequency = b.frequency, width = b.width;
    std::vector<t_sample> own(frequency.size(), -7.0f);
    t_sample *out = alias == Alias::frequency ? frequency.data() : alias == Alias::width ? width.data() : own.data();
    t_signal signal{};
    signal.s_n = static_cast<int>(frequency.size());
    signal.s_sr = b.sr;
    signal.s_vec = frequency.data();
    t_int w[8] = {0,
                  reinterpret_cast<t_int>(&x),
                  reinterpret_cast<t_int>(frequency.data()),
                  reinterpret_cast<t_int>(width.data()),
                  reinterpret_cast<t_int>(out),
                  static_cast<t_int>(frequency.size()),
                  reinterpret_cast<t_int>(&signal),
                  0};
    FUZZ_REQUIRE(ondavi_perform(w) == w + 7);
    return {std::vector<t_sample>(out, out + frequency.size()), x.x_phase, x.x_nyquist};
}

bool same_bits(const std::vector<t_sample> &a, const std::vector<t_sample> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(t_sample)) == 0;
}

void require_same(const Result &a, const Result &b)
{
    FUZZ_REQUIRE(same_bits(a.out, b.out));
    FUZZ_REQUIRE(std::bit_cast<uint64_t>(a.phase) == std::bit_cast<uint64_t>(b.phase));
    FUZZ_REQUIRE(std::bit_cast<uint32_t>(a.nyquist) == std::bit_cast<uint32_t>(b.nyquist));
}

void check_block(const Block &b, const fuzz::Evaluator &e)
{
    ondavi_sin = fuzz::CountingSine::source;
    const Result r = run_path(b, t_ondavi_path::plain);
    ondavi_sin = ondavi_sin_4point;
    FUZZ_REQUIRE(r.phase >= 0.0 && r.phase < 1.0);
    const float nyquist = b.sr * 0.5f - 1.0f;
    FUZZ_REQUIRE(std::bit_cast<uint32_t>(r.nyquist) == std::bit_cast<uint32_t>(nyquist));

    const double bound = fuzz::block_bound(e, b.record.x_maxharmonics);
    for (size_t i = 0; i < r.out.size(); ++i) {
        const float f = b.frequency[i], w = b.width[i];
        if (!(f > 0.0f)) {
            FUZZ_REQUIRE(std::bit_cast<uint32_t>(r.out[i]) == 0u);
            continue;
        }
        if (e.pulse && !(w >= -2.0f && w <= 3.0f))
            continue;
        FUZZ_REQUIRE(std::isfinite(r.out[i]));
        FUZZ_REQUIRE(std::fabs(r.out[i]) <= bound);
    }

    require_same(run_path(b, t_ondavi_path::baseline), r);
    if (has_avx2)
        require_same(run_path(b, t_ondavi_path::avx2), r);
    if (has_avx512)
        require_same(run_path(b, t_ondavi_path::avx512), r);
    for (Alias alias : {Alias::none, Alias::frequency, Alias::width})
        require_same(run(b, alias), r);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::init_bounds();
    FUZZ_REQUIRE(ondavi_maketables());
    ondavi_count = 1;
    FUZZ_REQUIRE(ondavi_fine_acquire());
    has_avx2 = ondavi_cpu_has_avx2();
    has_avx512 = ondavi_cpu_has_avx512();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    // One byte picks the evaluator and the tables, so that every input of
    // the corpus reads as before for the rest.
    const uint8_t pick = in.byte();
    const fuzz::Evaluator &e = fuzz::evaluators[pick % 12];
    Block b{};
    b.record.x_wave = e.fn;
    b.record.x_flags.fine = pick / 12 % 2 == 1;
    b.record.x_type = nullptr;
    b.sr = pick_rate(in);
    b.record.x_phase = in.any_float();  // what "ft1" can leave there
    b.record.x_cutoff = in.byte() % 2 ? 0.0f : in.any_float();
    b.record.x_maxharmonics = pick_maximum(in);

    // Mostly host-sized blocks, one in eight up to the largest.
    size_t n = in.byte() % 8 == 0 ? 1 + in.below(4096) : 1 + in.below(128);
    if (e.exact && b.record.x_maxharmonics > 1108)
        n = std::max<size_t>(1, std::min<size_t>(n, 65536 / (b.record.x_maxharmonics - 1104)));
    b.frequency = pick_signal(in, n, 2.0f * (std::isfinite(b.sr) ? b.sr : 44100.0f));
    b.width = pick_signal(in, n, 5.0f);
    check_block(b, e);
    return 0;
}
