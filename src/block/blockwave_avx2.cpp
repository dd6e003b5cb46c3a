// The evaluators over a stretch of samples with AVX2, eight samples per
// instruction.
//
// Each lane does what the per-sample evaluator does for its sample, with the
// same operations in the same order and precision: the phase split by the
// bias, the four-point read with its single- and double-precision steps, the
// direct terms' sine reads, reciprocals, quotients and double accumulators,
// and one rounding at each point where the evaluator rounds.  What is shared
// by all samples of one harmonic count (the table, the correction's range,
// each term's k, 1/k and k^2) is worked out once per count, in a plan.
//
// The file is compiled for AVX2 as a whole; it runs only where the processor
// reports AVX2 (ondavi_blockform).  Every function after the pragma has
// internal linkage, so no AVX2 copy of a shared inline function can be picked
// by the linker for code that runs elsewhere.
#include "block/block.h"
#include "numeric/interp.h"
#include "numeric/processor.h"
#include "numeric/split.h"
#include "numeric/terms.h"
#include "tables/banks.h"
#include "tables/sine.h"
#include "waves/catalogue.h"
#include "waves/tablechoice.h"

#if ONDAVI_X86
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

// The numeric templates (short split, four-point read, series terms) compiled
// here for AVX2, private to this file: numeric/lanes.h says why.  They run
// on GCC vectors of eight floats and four doubles, each lane the scalar
// operation.
namespace avx2 {
#include "numeric/lanes.inc"
namespace ondavi_terms {
#include "numeric/terms.inc"
}  // namespace ondavi_terms
}  // namespace avx2

typedef int t_i8 __attribute__((vector_size(32)));
typedef float t_f8 __attribute__((vector_size(32)));

// ---------------------------------------------------------------- table read

// (index, fraction) of eight phases, as ondavi_phasesplit computes them.
struct t_split8 {
    __m256i index;
    __m256 fraction;
};

// The split of any s = 2048 phase: ondavi_phasesplit's steps on eight lanes.
// A copy of the scalar split rather than the scalar split itself, because
// its fmod and the bias's bit manipulations have no generic-vector form; it
// serves only the lanes outside the short split's range, and the tests of
// the block forms at phases far outside one cycle
// (tests/unit/test_fastpath_lanes.cpp) hold it to numeric/split.h.
inline t_split8 split8_any(__m256 s0)
{
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), s0);
    const __m256 finite = _mm256_cmp_ps(magnitude, _mm256_set1_ps(__builtin_inff()), _CMP_LT_OQ);
    const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(s0, _mm256_set1_ps(-ONDAVI_SPLITRANGE), _CMP_GE_OQ),
                                        _mm256_cmp_ps(s0, _mm256_set1_ps(ONDAVI_SPLITRANGE), _CMP_LT_OQ));
    // Beyond +-2^19 the plain split takes fmod(s, 2048).  For such s every
    // step here is exact (a power-of-two scaling, a truncation, and a
    // difference that keeps s's low bits), so it is that remainder, sign
    // included.
    const __m256 periods = _mm256_round_ps(_mm256_mul_ps(s0, _mm256_set1_ps(1.0f / ONDAVI_TABSIZE)),
                                           _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 reduced =
        _mm256_sub_ps(s0, _mm256_mul_ps(periods, _mm256_set1_ps(static_cast<float>(ONDAVI_TABSIZE))));
    // NaN or infinite: +0, which splits into index 0 and fraction 0.
    const __m256 s = _mm256_and_ps(_mm256_blendv_ps(reduced, s0, inside), finite);

    const __m256d bias = _mm256_set1_pd(ONDAVI_WRAPBIAS);
    const __m256i low = _mm256_castpd_si256(_mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(s)), bias));
    const __m256i high = _mm256_castpd_si256(_mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(s, 1)), bias));
    // The upper words, in lane order: the shuffle gives lanes 0 1 4 5 2 3 6 7.
    const __m256 uppers =
        _mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), _MM_SHUFFLE(3, 1, 3, 1));
    const __m256i ordered =
        _mm256_castpd_si256(_mm256_permute4x64_pd(_mm256_castps_pd(uppers), _MM_SHUFFLE(3, 1, 2, 0)));
    // The lower words under the bias's own upper word, less the bias.
    const __m256i bias_high = _mm256_set1_epi64x(static_cast<int64_t>(uint64_t{ONDAVI_WRAPBIAS_HIGH} << 32));
    const __m256d fraction_low = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_blend_epi32(low, bias_high, 0xaa)), bias);
    const __m256d fraction_high = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_blend_epi32(high, bias_high, 0xaa)), bias);
    return {_mm256_and_si256(ordered, _mm256_set1_epi32(ONDAVI_TABSIZE - 1)),
            _mm256_set_m128(_mm256_cvtpd_ps(fraction_high), _mm256_cvtpd_ps(fraction_low))};
}

// The double-precision tail of the four-point interpolation for four lanes:
// ondavi_interp_double (numeric/lanes.inc) step for step, in intrinsics.  A
// copy for speed: the AVX2 block forms ran 15 to 20% slower with the template
// here (measured with bench/ondavi_bench's Perform cases).
// tests/unit/test_fastpath_lanes.cpp holds the two equal: every AVX2 block
// form against its evaluator, which reads through the template.
inline __m128 interp_tail(__m128 f, __m128 e, __m128 x, __m128 y1)
{
    const __m256d sixth = _mm256_set1_pd(ONDAVI_SIXTH);
    const __m256d fd = _mm256_cvtps_pd(f);
    const __m256d inner =
        _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), fd), _mm256_cvtps_pd(x)), sixth);
    const __m256d y = _mm256_sub_pd(_mm256_cvtps_pd(e), inner);
    return _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(y1), _mm256_mul_pd(fd, y)));
}

// The short split (numeric/lanes.inc) of s = 2048 phase from 0 to 2^31: every
// phase the routine hands over, and every k times it.
inline t_split8 split8_positive(__m256 s)
{
    t_i8 index;
    __m256 fraction;
    avx2::ondavi_split_positive(s, index, fraction);
    return {reinterpret_cast<__m256i>(index), fraction};
}

inline t_split8 split8(__m256 phase)
{
    const __m256 s = _mm256_mul_ps(phase, _mm256_set1_ps(static_cast<float>(ONDAVI_TABSIZE)));
    const __m256 positive = _mm256_and_ps(_mm256_cmp_ps(s, _mm256_setzero_ps(), _CMP_GE_OQ),
                                          _mm256_cmp_ps(s, _mm256_set1_ps(ONDAVI_SPLITTOP), _CMP_LT_OQ));
    return _mm256_movemask_ps(positive) == 0xff ? split8_positive(s) : split8_any(s);
}

// ---------------------------------------------------------------- plans

using t_series = t_ondavi_series;

// One direct term: k in single precision, 1/k, k^2 formed in single
// precision and widened, and the triangle's sign.
struct t_term {
    float kf;
    bool negate;  // k mod 4 = 3
    bool odd;
    double reciprocal;
    double square;
};

// Beyond this many direct terms (counts far above the banks, which "max"
// allows) a plan gives up and the samples go through the evaluator itself.
constexpr int max_terms = 16;

struct t_plan {
    unsigned int n = 0;
    bool valid = false;
    const float *table = nullptr;
    int direction = 0;  // +1 adds the direct terms, -1 subtracts them, 0 none
    int terms = 0;      // -1: too many for a plan
    t_term term[max_terms];
};

// 1/k for the k a plan can hold (the banks' top harmonic plus max_terms),
// divided once, at compile time: correctly rounded as the run-time division.
constexpr unsigned int reciprocal_count = ONDAVI_MAXHARMONICS + max_terms + 1;
struct t_reciprocals {
    double of[reciprocal_count];
};
constexpr t_reciprocals reciprocals = [] {
    t_reciprocals r{};
    for (unsigned int k = 1; k < reciprocal_count; ++k)
        r.of[k] = 1.0 / static_cast<double>(k);
    return r;
}();

inline double reciprocal(unsigned int k)
{
    return k < reciprocal_count ? reciprocals.of[k] : 1.0 / static_cast<double>(k);
}

// The terms ondavi_visit would visit, first to last in steps of step.
inline void plan_terms(t_plan &p, unsigned int first, unsigned int last, unsigned int step)
{
    p.terms = 0;
    if (first > last)
        return;
    for (unsigned int k = first;; k += step) {
        if (p.terms == max_terms) {
            p.terms = -1;
            return;
        }
        const float kf = static_cast<float>(k);
        p.term[p.terms++] = {kf, k % 4 == 3, k % 2 == 1, reciprocal(k), static_cast<double>(kf * kf)};
        if (last - k < step)
            return;
    }
}

// The two table choices of tablechoice.h, without their calls into the math
// library (a plan is made every block): lrintf is the conversion that
// rounds by the current mode, as cvtss2si does, and fmin of the floor, a
// number from 0 up, with 138 is the smaller of the two.
inline t_ondavi_table nearest_table(unsigned int n)
{
    return ondavi_tableofcount(static_cast<long>(_mm_cvtss_si64(_mm_set_ss(static_cast<float>(n) * 0.125f))));
}

inline unsigned int floor_table(unsigned int n)
{
    const float q = _mm_cvtss_f32(_mm_floor_ss(_mm_setzero_ps(), _mm_set_ss(static_cast<float>(n) * 0.125f)));
    const auto count = q < static_cast<float>(ONDAVI_NTABLES) ? static_cast<unsigned int>(q) : ONDAVI_NTABLES;
    return count ? count - 1 : 0;
}

// The nearest table and the correction of ondavi_corrected.
inline void plan_exact(t_plan &p, float **bank, bool odd, unsigned int n)
{
    const t_ondavi_table table = nearest_table(n);
    const t_ondavi_correction c = ondavi_correction(table.top, n, odd);
    p.table = bank[table.index];
    p.direction = c.direction;
    p.terms = 0;
    if (c.direction != 0)
        plan_terms(p, c.first, c.last, c.step);
}

inline void plan_approximate(t_plan &p, float **bank, unsigned int n)
{
    p.table = bank[floor_table(n)];
    p.direction = 0;
    p.terms = 0;
}

// ---------------------------------------------------------------- passes
//
// A table read is a long chain of dependent steps (split, loads, the single-
// then the double-precision interpolation); run one group after another, the
// processor waits on that chain.  So each read runs as three passes over all
// lanes of a run of one harmonic count, each pass a short chain repeated over
// independent groups of eight, its results kept in the stretch's scratch.

// Lanes of one stretch, rounded up to whole vectors.
constexpr int span = ONDAVI_CHUNK + 8;

struct t_work {
    alignas(32) float width[span];
    alignas(32) float shifted[span];  // phase + width, for the pulse
    // One read: the split, then the single-precision steps.
    alignas(32) uint32_t index[span];
    alignas(32) float fraction[span];
    alignas(32) float e[span];
    alignas(32) float x[span];
    alignas(32) float y1[span];
    // The direct terms' double accumulators, four lanes per vector.
    alignas(32) double sum[span];
    alignas(32) double tri[span];
    alignas(32) float value[span];              // a run's values
    alignas(32) float other[span];              // the pulse's second sawtooth
    alignas(32) float result[span];             // the stretch's values, lane by lane
    alignas(32) unsigned int tablecount[span];  // approximate: a count per table
};

// The range of lanes a run's passes cover: whole groups of eight.
struct t_range {
    int from, to;
};

// Split of every lane's at * scale (scale 1: the phase itself, unscaled).
// `cycle`: every phase at `at` lies in [0, 1], so s = 2048 scale phase lies
// in [0, 2^31) for every scale a plan holds, and needs no test.
inline void split_pass(const float *at, float scale, t_range r, t_work &w, bool cycle)
{
    const __m256 k = _mm256_set1_ps(scale);
    for (int i = r.from; i < r.to; i += 8) {
        const __m256 v = _mm256_loadu_ps(at + i);
        const __m256 x = scale == 1.0f ? v : _mm256_mul_ps(k, v);
        const t_split8 split =
            cycle ? split8_positive(_mm256_mul_ps(x, _mm256_set1_ps(static_cast<float>(ONDAVI_TABSIZE)))) : split8(x);
        _mm256_store_si256(reinterpret_cast<__m256i *>(w.index + i), split.index);
        _mm256_store_ps(w.fraction + i, split.fraction);
    }
}

// The four points of each lane and the single-precision steps.
inline void points_pass(const float *table, t_range r, t_work &w)
{
    for (int i = r.from; i < r.to; i += 8) {
        const uint32_t *at = w.index + i;
        // Each lane's four points lie side by side: one load per lane, lanes
        // j and j + 4 in one register, then a transpose into y0..y3.
        const auto pair = [table, at](int j) {
            return _mm256_set_m128(_mm_loadu_ps(table + at[j + 4]), _mm_loadu_ps(table + at[j]));
        };
        const __m256 r0 = pair(0), r1 = pair(1), r2 = pair(2), r3 = pair(3);
        const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
        const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
        const __m256 y0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 y1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 y2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 y3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
        const avx2::t_ondavi_interp<t_f8> v =
            avx2::ondavi_interp_single<t_f8>(y0, y1, y2, y3, _mm256_load_ps(w.fraction + i));
        _mm256_store_ps(w.x + i, v.x);
        _mm256_store_ps(w.e + i, v.e);
        _mm256_store_ps(w.y1 + i, y1);
    }
}

// The double-precision steps of lanes i to i + 3.
inline __m128 tail4(const t_work &w, int i)
{
    return interp_tail(_mm_load_ps(w.fraction + i), _mm_load_ps(w.e + i), _mm_load_ps(w.x + i), _mm_load_ps(w.y1 + i));
}

// The double-precision steps, four lanes at a time, rounded into out.
// Eight lanes go out in one store: a later full-width load of them is then
// forwarded from that store, where two half-width stores would make it wait
// for both to reach the cache.
inline void tail_pass(t_range r, const t_work &w, float *out)
{
    for (int i = r.from; i < r.to; i += 8)
        _mm256_storeu_ps(out + i, _mm256_set_m128(tail4(w, i + 4), tail4(w, i)));
}

// ondavi_lookup4 of table at at * scale, for every lane of the range.
inline void read_pass(const float *table, const float *at, float scale, t_range r, t_work &w, float *out, bool cycle)
{
    split_pass(at, scale, r, w, cycle);
    points_pass(table, r, w);
    tail_pass(r, w, out);
}

// One direct term into the accumulators, as ondavi_*part adds it: the sine
// read of k * phase (its double-precision steps done here, rounded to single
// precision as the four-point sine rounds them, and widened again), then the
// term, added to the sums.
template <t_series S>
inline void term_pass(const t_term &t, const float *at, t_range r, t_work &w, bool cycle)
{
    using namespace avx2::ondavi_terms;
    split_pass(at, t.kf, r, w, cycle);
    points_pass(ondavi_sin_table, r, w);
    for (int i = r.from; i < r.to; i += 4) {
        const __m256d s = _mm256_cvtps_pd(tail4(w, i));
        const auto triangle = [&](double *into) {
            _mm256_store_pd(into + i, _mm256_load_pd(into + i) + triangleterm(t.negate, t.square, s));
        };
        if constexpr (S == t_series::triangle) {
            triangle(w.sum);
        } else {
            if constexpr (S == t_series::sawtriangle)
                if (t.odd)
                    triangle(w.tri);
            _mm256_store_pd(w.sum + i, _mm256_load_pd(w.sum + i) + sawterm(t.reciprocal, s));
        }
    }
}

// ondavi_corrected for every lane: the table read into out, then the
// direct sum, scaled and rounded once, added or taken off.
template <t_series S>
inline void corrected_pass(const t_plan &p, const float *at, t_range r, t_work &w, float *out, bool cycle)
{
    read_pass(p.table, at, 1.0f, r, w, out, cycle);
    if (p.direction == 0)
        return;
    // The accumulators start at +0, as the partial sums' do.
    for (int i = r.from; i < r.to; ++i)
        w.sum[i] = 0.0;
    if constexpr (S == t_series::sawtriangle)
        for (int i = r.from; i < r.to; ++i)
            w.tri[i] = 0.0;
    for (int j = 0; j < p.terms; ++j)
        term_pass<S>(p.term[j], at, r, w, cycle);
    // Each lane's direct sum scaled and rounded once.
    const auto direct4 = [&](int i) {
        const __m256d tri = S == t_series::sawtriangle ? _mm256_load_pd(w.tri + i) : _mm256_setzero_pd();
        return _mm256_cvtpd_ps(avx2::ondavi_terms::seriesscale<S>(_mm256_load_pd(w.sum + i), tri));
    };
    for (int i = r.from; i < r.to; i += 8) {
        const __m256 direct = _mm256_set_m128(direct4(i + 4), direct4(i));
        const __m256 base = _mm256_loadu_ps(out + i);
        _mm256_storeu_ps(out + i, p.direction > 0 ? _mm256_add_ps(base, direct) : _mm256_sub_ps(base, direct));
    }
}

inline __m256 negate8(__m256 v) { return _mm256_xor_ps(v, _mm256_set1_ps(-0.0f)); }

// ---------------------------------------------------------------- evaluators

// What a block form needs to know about its evaluator, from catalogue entry
// W: how a plan is made for a count, and how the values of a run of lanes
// follow from a plan.
using t_shape = t_ondavi_shape;

template <unsigned W, bool Exact>
struct t_wave8 {
    static constexpr t_series S = ondavi_catalogue[W].series;
    static constexpr t_shape Shape = ondavi_catalogue[W].shape;
    static constexpr bool widths = Shape == t_shape::pulse;
    static constexpr bool by_table = !Exact;
    static void plan(t_plan &p, unsigned int n)
    {
        float **bank = *ondavi_catalogue[W].bank;
        if constexpr (Exact)
            plan_exact(p, bank, ondavi_bankof(S).odd, n);
        else
            plan_approximate(p, bank, n);
    }
    // One sawtooth (or other series) value per lane at `at`, into out.
    static void one(const t_plan &p, const float *at, t_range r, t_work &w, float *out, bool cycle)
    {
        if constexpr (Exact)
            corrected_pass<S>(p, at, r, w, out, cycle);
        else
            read_pass(p.table, at, 1.0f, r, w, out, cycle);
    }
    // The values of lanes r at the phases, into out (whole groups of eight).
    static void values(const t_plan &p, t_range r, t_work &w, const float *phase, float *out, bool cycle)
    {
        one(p, phase, r, w, out, cycle);
        if constexpr (Shape == t_shape::negated) {
            for (int i = r.from; i < r.to; i += 8)
                _mm256_storeu_ps(out + i, negate8(_mm256_loadu_ps(out + i)));
        } else if constexpr (Shape == t_shape::pulse) {
            // Not wrapped: the reads and the sine reads wrap phase + width.
            for (int i = r.from; i < r.to; i += 8)
                _mm256_store_ps(w.shifted + i, _mm256_add_ps(_mm256_loadu_ps(phase + i), _mm256_load_ps(w.width + i)));
            one(p, w.shifted, r, w, w.other, false);
            // (b - a) + (0.5 - width) * -2.
            for (int i = r.from; i < r.to; i += 8) {
                const __m256 width = _mm256_load_ps(w.width + i);
                const __m256 offset = _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(0.5f), width), _mm256_set1_ps(-2.0f));
                const __m256 difference = _mm256_sub_ps(_mm256_load_ps(w.other + i), _mm256_loadu_ps(out + i));
                _mm256_storeu_ps(out + i, _mm256_add_ps(difference, offset));
            }
        }
    }
};

// The plans of the last two counts seen: a sweep moves between neighbours.
template <class Wave>
struct t_plans {
    t_plan slot[2];
    int next = 0;
    const t_plan &get(unsigned int n)
    {
        for (const t_plan &p : slot)
            if (p.valid && p.n == n)
                return p;
        t_plan &p = slot[next];
        next ^= 1;
        Wave::plan(p, n);
        p.n = n;
        p.valid = true;
        return p;
    }
};

// Lanes from..to, all sounding ones of count n, into w.result.
template <class Wave>
void run_lanes(const t_ondavi_lanes &l, t_plans<Wave> &plans, unsigned int n, int from, int to, t_work &w, bool cycle)
{
    const t_plan &p = plans.get(n);
    if (p.terms < 0) {
        // Too many direct terms for a plan: the evaluator itself.
        for (int i = from; i < to; ++i)
            w.result[i] = l.keep[i] ? l.wave(n, l.phase[i], l.width[i]) : 0.0f;
        return;
    }
    const t_range r{from & ~7, (to + 7) & ~7};
    Wave::values(p, r, w, l.phase, w.value, cycle);
    std::memcpy(w.result + from, w.value + from, static_cast<size_t>(to - from) * sizeof(float));
}

// The end of the run of count n that starts at lane `from`: silent lanes
// belong to any run.  Whole groups of eight are compared at once.
inline int run_end(const t_ondavi_lanes &l, int from, unsigned int n)
{
    int end = from;
    const __m256i count = _mm256_set1_epi32(static_cast<int>(n));
    while (end + 8 <= l.n) {
        const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(l.keep + end));
        const __m256i same =
            _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(l.count + end)), count);
        if (!_mm256_testz_si256(_mm256_andnot_si256(same, keep), _mm256_set1_epi32(-1)))
            break;
        end += 8;
    }
    while (end < l.n && (!l.keep[end] || l.count[end] == n))
        ++end;
    return end;
}

// Runs of one count, each through its plan, silent lanes +0.
template <class Wave>
void block_runs(const t_ondavi_lanes &l, t_work &w, bool cycle)
{
    t_plans<Wave> plans;
    const int n = l.n;
    for (int from = 0; from < n;) {
        int first = from;
        while (first < n && !l.keep[first])
            w.result[first++] = 0.0f;
        if (first == n)
            break;
        const unsigned int count = l.count[first];
        const int to = run_end(l, first + 1, count);
        run_lanes<Wave>(l, plans, count, first, to, w, cycle);
        from = to;
    }
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(l.out + i, _mm256_and_ps(_mm256_load_ps(w.result + i),
                                                  _mm256_loadu_ps(reinterpret_cast<const float *>(l.keep + i))));
    for (; i < n; ++i)
        l.out[i] = l.keep[i] ? w.result[i] : 0.0f;
}

// Whether every phase lies in [0, 1], as every phase the routine hands
// over does.
inline bool in_cycle(const float *phase, int padded)
{
    __m256 inside = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    for (int i = 0; i < padded; i += 8) {
        const __m256 v = _mm256_loadu_ps(phase + i);
        inside = _mm256_and_ps(inside, _mm256_and_ps(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GE_OQ),
                                                     _mm256_cmp_ps(v, _mm256_set1_ps(1.0f), _CMP_LE_OQ)));
    }
    return _mm256_movemask_ps(inside) == 0xff;
}

// For each lane the count 8 (t + 1) of the table t that floor_table picks
// for its count: min(max(N / 8, 1), 138), times 8 (for N from 2^24 up both
// give 138).  Returns whether every lane sounds and all share one table.
inline bool same_table(const t_ondavi_lanes &l, int padded, unsigned int *tablecount)
{
    __m256i differs = _mm256_setzero_si256(), silent = _mm256_setzero_si256();
    __m256i first = _mm256_setzero_si256();
    for (int i = 0; i < padded; i += 8) {
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(l.count + i));
        const __m256i groups = _mm256_min_epu32(_mm256_max_epu32(_mm256_srli_epi32(n, 3), _mm256_set1_epi32(1)),
                                                _mm256_set1_epi32(static_cast<int>(ONDAVI_NTABLES)));
        const __m256i table = _mm256_slli_epi32(groups, 3);
        _mm256_store_si256(reinterpret_cast<__m256i *>(tablecount + i), table);
        if (i == 0)
            first = _mm256_permutevar8x32_epi32(table, _mm256_setzero_si256());
        const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(l.keep + i));
        differs = _mm256_or_si256(differs, _mm256_xor_si256(table, first));
        silent = _mm256_or_si256(silent, _mm256_xor_si256(keep, _mm256_set1_epi32(-1)));
    }
    // The padding lanes are silent: only the stretch's own lanes count.
    const int tail = padded - l.n;
    for (int i = l.n; i < padded; ++i)
        tablecount[i] = tablecount[0];
    if (tail == 0)
        return _mm256_testz_si256(differs, differs) && _mm256_testz_si256(silent, silent);
    for (int i = 0; i < l.n; ++i)
        if (!l.keep[i] || tablecount[i] != tablecount[0])
            return false;
    return true;
}

// Every lane sounding and of one count: one plan for the stretch, and the
// values straight into the output when it holds whole vectors.
template <class Wave>
void block_uniform(const t_ondavi_lanes &l, t_work &w, bool cycle)
{
    const int n = l.n;
    const int padded = (n + 7) & ~7;
    t_plans<Wave> plans;
    const t_plan &p = plans.get(l.count[0]);
    if (p.terms < 0) {
        // Too many direct terms for a plan: the evaluator itself.
        for (int i = 0; i < n; ++i)
            l.out[i] = l.wave(l.count[0], l.phase[i], l.width[i]);
        return;
    }
    float *out = n == padded ? l.out : w.value;
    Wave::values(p, {0, padded}, w, l.phase, out, cycle);
    if (out != l.out)
        std::memcpy(l.out, out, static_cast<size_t>(n) * sizeof(float));
}

template <class Wave>
void block8(const t_ondavi_lanes &l)
{
    t_work w;
    const int n = l.n;
    const int padded = (n + 7) & ~7;
    // The pulse's widths, read here before any output is written (the output
    // may share their buffer), padded to whole vectors.
    if (Wave::widths) {
        std::memcpy(w.width, l.width, static_cast<size_t>(n) * sizeof(float));
        for (int i = n; i < padded; ++i)
            w.width[i] = 0.0f;
    }
    const bool cycle = l.in_cycle || in_cycle(l.phase, padded);
    if (l.uniform)
        return block_uniform<Wave>(l, w, cycle);
    if constexpr (Wave::by_table) {
        // An approximate evaluator sees a count only through its table, so
        // lanes of different counts and one table make one run.
        t_ondavi_lanes by_table = l;
        by_table.count = w.tablecount;
        by_table.uniform = same_table(l, padded, w.tablecount);
        if (by_table.uniform)
            return block_uniform<Wave>(by_table, w, cycle);
        return block_runs<Wave>(by_table, w, cycle);
    }
    return block_runs<Wave>(l, w, cycle);
}

// The block forms of every catalogue entry, exact then approximate.
template <size_t... W>
constexpr std::array<t_ondavi_blockfunc, 2 * ONDAVI_NWAVES> forms_of(std::index_sequence<W...>)
{
    return {block8<t_wave8<W, true>>..., block8<t_wave8<W, false>>...};
}
constexpr std::array<t_ondavi_blockfunc, 2 *ONDAVI_NWAVES> forms = forms_of(std::make_index_sequence<ONDAVI_NWAVES>());

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

t_ondavi_blockfunc ondavi_blockwave_avx2(unsigned entry, bool approximate)
{
    return entry < ONDAVI_NWAVES ? forms[entry + (approximate ? ONDAVI_NWAVES : 0)] : nullptr;
}

#else
// No AVX2 forms on other processors: the baseline serves every evaluator.
t_ondavi_blockfunc ondavi_blockwave_avx2(unsigned, bool) { return nullptr; }
#endif
