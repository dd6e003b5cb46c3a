// The first pass of four voices with AVX2: their four accumulators in one
// vector of doubles, each lane the routine's own steps for its voice's
// sample (the wrap by bit replacement, the single-precision increment added
// in double precision, the single-precision quotient truncated and capped in
// double precision, silence restarting the phase), so each lane computes
// what the plain path computes for that voice, operation for operation.
//
// Compiled for AVX2 as a whole, with internal linkage for everything but the
// entry point, which runs only where the processor reports AVX2.
#include "block/voices.h"

#if ONDAVI_X86
#include <immintrin.h>

#include <bit>
#include <cstdint>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

struct t_step {
    __m128 phase;
    __m128i count;
    __m128i keep;
};

struct t_consts {
    __m128 inv, limit;
    __m256d maximum, bias, two31, two32;
    __m256i low_word, bias_high;
};

// One sample of four voices: f holds their frequencies, a their biased
// accumulators (advanced here).
inline t_step step(const t_consts &k, __m128 f, __m256d &a)
{
    const __m128 sounding = _mm_cmpgt_ps(f, _mm_setzero_ps());  // false for NaN
    // wrap(a): the bias's upper word over a's lower word, less the bias.
    const __m256i bits = _mm256_or_si256(_mm256_and_si256(_mm256_castpd_si256(a), k.low_word), k.bias_high);
    const __m128 phase = _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_castsi256_pd(bits), k.bias));
    const __m256d advanced = _mm256_add_pd(a, _mm256_cvtps_pd(_mm_mul_ps(f, k.inv)));
    const __m256d wide = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(sounding)));
    a = _mm256_blendv_pd(k.bias, advanced, wide);
    // The count: 0 unless q >= 0; else min(trunc(q), maximum), an integer
    // below 2^32, converted through the signed range.
    const __m128 q = _mm_div_ps(k.limit, f);
    const __m128 counted = _mm_cmpge_ps(q, _mm_setzero_ps());
    const __m256d capped =
        _mm256_min_pd(_mm256_round_pd(_mm256_cvtps_pd(q), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), k.maximum);
    const __m256d folded =
        _mm256_sub_pd(capped, _mm256_and_pd(_mm256_cmp_pd(capped, k.two31, _CMP_GE_OQ), k.two32));
    const __m128i count = _mm_and_si128(_mm256_cvttpd_epi32(folded), _mm_castps_si128(_mm_and_ps(counted, sounding)));
    return {_mm_and_ps(phase, sounding), count, _mm_castps_si128(sounding)};
}

// Rows r0..r3 of four lanes each, as columns.
inline void transpose(__m128 &r0, __m128 &r1, __m128 &r2, __m128 &r3) { _MM_TRANSPOSE4_PS(r0, r1, r2, r3); }

}  // namespace

void ondavi_voices_fill_avx2(const t_ondavi_voicepass &p)
{
    t_consts k;
    k.inv = _mm_set1_ps(p.c->inv);
    k.limit = _mm_set1_ps(p.c->limit);
    k.maximum = _mm256_set1_pd(static_cast<double>(p.c->maximum));
    k.bias = _mm256_set1_pd(ONDAVI_WRAPBIAS);
    k.two31 = _mm256_set1_pd(0x1p31);
    k.two32 = _mm256_set1_pd(0x1p32);
    k.low_word = _mm256_set1_epi64x(0xffffffffll);
    k.bias_high = _mm256_set1_epi64x(static_cast<int64_t>(uint64_t{ONDAVI_WRAPBIAS_HIGH} << 32));
    __m256d a = _mm256_loadu_pd(p.a);
    int i = 0;
    // Four samples of four voices: rows of samples in, steps by sample, and
    // rows of results out.
    for (; i + 4 <= p.length; i += 4) {
        __m128 f0 = _mm_loadu_ps(p.frequency[0] + i), f1 = _mm_loadu_ps(p.frequency[1] + i);
        __m128 f2 = _mm_loadu_ps(p.frequency[2] + i), f3 = _mm_loadu_ps(p.frequency[3] + i);
        transpose(f0, f1, f2, f3);
        const t_step s0 = step(k, f0, a), s1 = step(k, f1, a), s2 = step(k, f2, a), s3 = step(k, f3, a);
        __m128 p0 = s0.phase, p1 = s1.phase, p2 = s2.phase, p3 = s3.phase;
        transpose(p0, p1, p2, p3);
        __m128 c0 = _mm_castsi128_ps(s0.count), c1 = _mm_castsi128_ps(s1.count);
        __m128 c2 = _mm_castsi128_ps(s2.count), c3 = _mm_castsi128_ps(s3.count);
        transpose(c0, c1, c2, c3);
        __m128 m0 = _mm_castsi128_ps(s0.keep), m1 = _mm_castsi128_ps(s1.keep);
        __m128 m2 = _mm_castsi128_ps(s2.keep), m3 = _mm_castsi128_ps(s3.keep);
        transpose(m0, m1, m2, m3);
        const __m128 pr[4] = {p0, p1, p2, p3}, cr[4] = {c0, c1, c2, c3}, mr[4] = {m0, m1, m2, m3};
        for (int j = 0; j < 4; ++j) {
            _mm_storeu_ps(p.phase[j] + i, pr[j]);
            _mm_storeu_ps(reinterpret_cast<float *>(p.count[j] + i), cr[j]);
            _mm_storeu_ps(reinterpret_cast<float *>(p.keep[j] + i), mr[j]);
        }
    }
    for (; i < p.length; ++i) {
        const __m128 f = _mm_setr_ps(p.frequency[0][i], p.frequency[1][i], p.frequency[2][i], p.frequency[3][i]);
        const t_step s = step(k, f, a);
        alignas(16) float phase[4];
        alignas(16) uint32_t count[4], keep[4];
        _mm_store_ps(phase, s.phase);
        _mm_store_si128(reinterpret_cast<__m128i *>(count), s.count);
        _mm_store_si128(reinterpret_cast<__m128i *>(keep), s.keep);
        for (int j = 0; j < 4; ++j) {
            p.phase[j][i] = phase[j];
            p.count[j][i] = count[j];
            p.keep[j][i] = keep[j];
        }
    }
    _mm256_storeu_pd(p.a, a);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else
void ondavi_voices_fill_avx2(const t_ondavi_voicepass &) {}
#endif
