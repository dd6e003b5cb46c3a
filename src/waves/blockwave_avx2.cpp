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
// reports AVX2 (ondavi_blockwave).  Every function after the pragma has
// internal linkage, so no AVX2 copy of a shared inline function can be picked
// by the linker for code that runs elsewhere.
#include "object/fastpath.h"
#include "waves/tablechoice.h"

#include <immintrin.h>

#include <bit>
#include <cstdint>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

constexpr double two_over_pi = 0.6366197723675814;
constexpr double four_over_pi = 1.2732395447351628;
constexpr double eight_over_pi2 = 0.8105694691387022;

// ---------------------------------------------------------------- table read

// (index, fraction) of eight phases, as ondavi_phasesplit computes them.
struct t_split8 {
    __m256i index;
    __m256 fraction;
};

inline t_split8 split8(__m256 phase)
{
    const __m256 s0 = _mm256_mul_ps(phase, _mm256_set1_ps(static_cast<float>(ONDAVI_TABSIZE)));
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), s0);
    const __m256 finite = _mm256_cmp_ps(magnitude, _mm256_set1_ps(__builtin_inff()), _CMP_LT_OQ);
    const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(s0, _mm256_set1_ps(-524288.0f), _CMP_GE_OQ),
                                        _mm256_cmp_ps(s0, _mm256_set1_ps(524288.0f), _CMP_LT_OQ));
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
    const __m256d fraction_high =
        _mm256_sub_pd(_mm256_castsi256_pd(_mm256_blend_epi32(high, bias_high, 0xaa)), bias);
    return {_mm256_and_si256(ordered, _mm256_set1_epi32(ONDAVI_TABSIZE - 1)),
            _mm256_set_m128(_mm256_cvtpd_ps(fraction_high), _mm256_cvtpd_ps(fraction_low))};
}

// The double-precision tail of the four-point interpolation for four lanes.
inline __m128 interp_tail(__m128 f, __m128 e, __m128 x, __m128 y1)
{
    const __m256d sixth = _mm256_set1_pd(static_cast<double>(0.1666667f));
    const __m256d fd = _mm256_cvtps_pd(f);
    const __m256d inner = _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), fd), _mm256_cvtps_pd(x)), sixth);
    const __m256d y = _mm256_sub_pd(_mm256_cvtps_pd(e), inner);
    return _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(y1), _mm256_mul_pd(fd, y)));
}

// ondavi_lookup4 of eight phases in one table.
inline __m256 lookup8(const float *table, __m256 phase)
{
    const t_split8 split = split8(phase);
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(at), split.index);
    // Each lane's four points lie side by side: one load per lane, lanes j
    // and j + 4 in one register, then a transpose into y0..y3.
    const auto pair = [table, &at](int j) {
        return _mm256_set_m128(_mm_loadu_ps(table + at[j + 4]), _mm_loadu_ps(table + at[j]));
    };
    const __m256 r0 = pair(0), r1 = pair(1), r2 = pair(2), r3 = pair(3);
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 y0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 y1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 y2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 y3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));

    const __m256 three = _mm256_set1_ps(3.0f);
    const __m256 f = split.fraction;
    const __m256 e = _mm256_sub_ps(y2, y1);
    const __m256 g = _mm256_sub_ps(_mm256_sub_ps(y3, y0), _mm256_mul_ps(three, e));
    const __m256 h = _mm256_sub_ps(_mm256_add_ps(y3, _mm256_mul_ps(_mm256_set1_ps(2.0f), y0)), _mm256_mul_ps(three, y1));
    const __m256 x = _mm256_add_ps(_mm256_mul_ps(f, g), h);
    const auto lo = [](__m256 v) { return _mm256_castps256_ps128(v); };
    const auto hi = [](__m256 v) { return _mm256_extractf128_ps(v, 1); };
    return _mm256_set_m128(interp_tail(hi(f), hi(e), hi(x), hi(y1)), interp_tail(lo(f), lo(e), lo(x), lo(y1)));
}

// ---------------------------------------------------------------- plans

enum class t_series { saw, square, triangle, sawtriangle };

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
        p.term[p.terms++] = {kf, k % 4 == 3, k % 2 == 1, 1.0 / static_cast<double>(k),
                             static_cast<double>(kf * kf)};
        if (last - k < step)
            return;
    }
}

// The nearest table and the correction of ondavi_corrected.
inline void plan_exact(t_plan &p, float **bank, bool odd, unsigned int n)
{
    const t_ondavi_table table = ondavi_nearesttable(n);
    p.table = bank[table.index];
    p.direction = 0;
    p.terms = 0;
    const unsigned int step = odd ? 2 : 1;
    if (n > table.top) {
        p.direction = 1;
        plan_terms(p, table.top + 1, n, step);
    } else if (n < table.top) {
        const unsigned int first = odd && n % 2 == 1 ? n + 2 : n + 1;
        // An empty range subtracts 0, which leaves the table value as it is.
        if (first <= table.top) {
            p.direction = -1;
            plan_terms(p, first, table.top, step);
        }
    }
}

inline void plan_approximate(t_plan &p, float **bank, unsigned int n)
{
    p.table = bank[ondavi_floortable(n)];
    p.direction = 0;
    p.terms = 0;
}

// ---------------------------------------------------------------- values

inline __m256 combine(__m256d low, __m256d high)
{
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// The partial sum of series S over the plan's terms, as ondavi_*part
// computes it: double accumulators from 0 in increasing k, scaled, rounded.
template <t_series S>
inline __m256 partial8(const t_plan &p, __m256 phase)
{
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d sum_low = _mm256_setzero_pd(), sum_high = _mm256_setzero_pd();
    __m256d tri_low = _mm256_setzero_pd(), tri_high = _mm256_setzero_pd();
    for (int j = 0; j < p.terms; ++j) {
        const t_term &t = p.term[j];
        const __m256 sine = lookup8(ondavi_sin_table, _mm256_mul_ps(_mm256_set1_ps(t.kf), phase));
        const __m256d s_low = _mm256_cvtps_pd(_mm256_castps256_ps128(sine));
        const __m256d s_high = _mm256_cvtps_pd(_mm256_extractf128_ps(sine, 1));
        const auto triangle = [&](__m256d &low, __m256d &high) {
            const __m256d square = _mm256_set1_pd(t.square);
            __m256d a = _mm256_div_pd(s_low, square), b = _mm256_div_pd(s_high, square);
            if (t.negate) {
                a = _mm256_xor_pd(a, sign);
                b = _mm256_xor_pd(b, sign);
            }
            low = _mm256_add_pd(low, a);
            high = _mm256_add_pd(high, b);
        };
        if constexpr (S == t_series::triangle) {
            triangle(sum_low, sum_high);
        } else {
            if constexpr (S == t_series::sawtriangle)
                if (t.odd)
                    triangle(tri_low, tri_high);
            const __m256d r = _mm256_set1_pd(t.reciprocal);
            sum_low = _mm256_add_pd(sum_low, _mm256_mul_pd(r, s_low));
            sum_high = _mm256_add_pd(sum_high, _mm256_mul_pd(r, s_high));
        }
    }
    if constexpr (S == t_series::sawtriangle) {
        const __m256d f4 = _mm256_set1_pd(four_over_pi), f2 = _mm256_set1_pd(two_over_pi);
        return combine(_mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(tri_low, f4), sum_low), f2),
                       _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(tri_high, f4), sum_high), f2));
    } else {
        const double scale = S == t_series::saw ? two_over_pi : S == t_series::square ? four_over_pi : eight_over_pi2;
        const __m256d k = _mm256_set1_pd(scale);
        return combine(_mm256_mul_pd(sum_low, k), _mm256_mul_pd(sum_high, k));
    }
}

// ondavi_corrected: the table value, plus or minus the direct terms.
template <t_series S>
inline __m256 corrected8(const t_plan &p, __m256 phase)
{
    const __m256 base = lookup8(p.table, phase);
    if (p.direction == 0)
        return base;
    const __m256 direct = partial8<S>(p, phase);
    return p.direction > 0 ? _mm256_add_ps(base, direct) : _mm256_sub_ps(base, direct);
}

inline __m256 negate8(__m256 v) { return _mm256_xor_ps(v, _mm256_set1_ps(-0.0f)); }

// (b - a) + (0.5 - width) * -2, the pulse from its two sawtooth values.
inline __m256 pulse_of(__m256 a, __m256 b, __m256 width)
{
    const __m256 offset = _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(0.5f), width), _mm256_set1_ps(-2.0f));
    return _mm256_add_ps(_mm256_sub_ps(b, a), offset);
}

// ---------------------------------------------------------------- evaluators

// What a block form needs to know about its evaluator: how a plan is made
// for a count, and the eight values from a plan, phases and widths.
enum class t_shape { plain, negated, pulse };

template <float ***Bank, t_series S, bool Exact, t_shape Shape>
struct t_wave8 {
    static void plan(t_plan &p, unsigned int n)
    {
        if constexpr (Exact)
            plan_exact(p, *Bank, S == t_series::square || S == t_series::triangle, n);
        else
            plan_approximate(p, *Bank, n);
    }
    static __m256 value(const t_plan &p, __m256 phase, __m256 width)
    {
        const auto one = [&p](__m256 at) { return Exact ? corrected8<S>(p, at) : lookup8(p.table, at); };
        if constexpr (Shape == t_shape::pulse)
            // Not wrapped: the reads and the sine reads wrap phase + width.
            return pulse_of(one(phase), one(_mm256_add_ps(phase, width)), width);
        else if constexpr (Shape == t_shape::negated)
            return negate8(one(phase));
        else
            return one(phase);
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

// Eight lanes from `first`.  Lanes of one count share a plan; a group with
// several counts is computed once per count and the lanes picked out.
template <class Wave>
inline void group8(const t_ondavi_lanes &l, int first, t_plans<Wave> &plans, float *out)
{
    const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(l.keep + first));
    const __m256i count = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(l.count + first));
    const __m256 phase = _mm256_loadu_ps(l.phase + first);
    const __m256 width = _mm256_loadu_ps(l.width + first);
    __m256 result = _mm256_setzero_ps();
    __m256i remaining = keep;
    while (int lanes = _mm256_movemask_ps(_mm256_castsi256_ps(remaining))) {
        const int lane = __builtin_ctz(static_cast<unsigned int>(lanes));
        const unsigned int n = l.count[first + lane];
        const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi32(count, _mm256_set1_epi32(static_cast<int>(n))), remaining);
        remaining = _mm256_andnot_si256(same, remaining);
        const t_plan &p = plans.get(n);
        __m256 value;
        if (p.terms >= 0) {
            value = Wave::value(p, phase, width);
        } else {
            alignas(32) float each[8];
            for (int j = 0; j < 8; ++j)
                each[j] = l.count[first + j] == n ? l.wave(n, l.phase[first + j], l.width[first + j]) : 0.0f;
            value = _mm256_load_ps(each);
        }
        result = _mm256_blendv_ps(result, value, _mm256_castsi256_ps(same));
    }
    // Silent lanes stay +0.
    _mm256_storeu_ps(out, _mm256_and_ps(result, _mm256_castsi256_ps(keep)));
}

template <class Wave>
void block8(const t_ondavi_lanes &l)
{
    t_plans<Wave> plans;
    int i = 0;
    for (; i + 8 <= l.n; i += 8)
        group8<Wave>(l, i, plans, l.out + i);
    if (i == l.n)
        return;
    // The last few lanes, padded with silent ones.
    const int rest = l.n - i;
    alignas(32) float phase[8] = {}, width[8] = {}, out[8];
    alignas(32) unsigned int count[8] = {};
    alignas(32) uint32_t keep[8] = {};
    for (int j = 0; j < rest; ++j) {
        phase[j] = l.phase[i + j];
        width[j] = l.width[i + j];
        count[j] = l.count[i + j];
        keep[j] = l.keep[i + j];
    }
    const t_ondavi_lanes tail{phase, count, keep, width, out, 8, l.wave};
    group8<Wave>(tail, 0, plans, out);
    for (int j = 0; j < rest; ++j)
        l.out[i + j] = out[j];
}


constexpr float ***saws = &ondavi_sawwave_table;
constexpr float ***squares = &ondavi_square_table;
constexpr float ***triangles = &ondavi_triangle_table;
constexpr float ***sawtriangles = &ondavi_sawtriangle_table;

template <bool Exact>
struct t_family {
    using saw = t_wave8<saws, t_series::saw, Exact, t_shape::negated>;
    using rsaw = t_wave8<saws, t_series::saw, Exact, t_shape::plain>;
    using square = t_wave8<squares, t_series::square, Exact, t_shape::plain>;
    using triangle = t_wave8<triangles, t_series::triangle, Exact, t_shape::plain>;
    using sawtriangle = t_wave8<sawtriangles, t_series::sawtriangle, Exact, t_shape::plain>;
    using pulse = t_wave8<saws, t_series::saw, Exact, t_shape::pulse>;
};

struct t_entry {
    t_wavefunc wave;
    t_ondavi_blockfunc block;
};

const t_entry entries[] = {
    {ondavi_saw, block8<t_family<true>::saw>},
    {ondavi_rsaw, block8<t_family<true>::rsaw>},
    {ondavi_square, block8<t_family<true>::square>},
    {ondavi_triangle, block8<t_family<true>::triangle>},
    {ondavi_sawtriangle, block8<t_family<true>::sawtriangle>},
    {ondavi_pulse, block8<t_family<true>::pulse>},
    {ondavi_saw_aprox, block8<t_family<false>::saw>},
    {ondavi_rsaw_aprox, block8<t_family<false>::rsaw>},
    {ondavi_square_aprox, block8<t_family<false>::square>},
    {ondavi_triangle_aprox, block8<t_family<false>::triangle>},
    {ondavi_sawtriangle_aprox, block8<t_family<false>::sawtriangle>},
    {ondavi_pulse_aprox, block8<t_family<false>::pulse>},
};

}  // namespace

#pragma GCC pop_options

t_ondavi_blockfunc ondavi_blockwave_avx2(t_wavefunc wave)
{
    for (const t_entry &e : entries)
        if (e.wave == wave)
            return e.block;
    return nullptr;
}
