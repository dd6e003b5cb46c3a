// The residual block's engine compiled for AVX2.
//
// The file is compiled for AVX2 after the pragma; it runs only where the
// processor reports AVX2 (ondavi_residual_block).  The engine lies in an
// unnamed namespace, and every header is included before the pragma, so no
// AVX2 copy of a shared inline function can be picked by the linker for code
// that runs elsewhere.
#include "block/residual_engine.h"

#if ONDAVI_X86
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {
struct t_markbits {
    // Eight marks a vector: 0 - mark puts each in its lane's sign.
    static uint64_t word(const int32_t *mark)
    {
        uint64_t bits = 0;
        for (int k = 0; k < 64; k += 8) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(mark + k));
            const __m256i sign = _mm256_sub_epi32(_mm256_setzero_si256(), v);
            bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(sign)))) << k;
        }
        return bits;
    }
    // The 64 marks of falls from before (the sample before now[0]) on; the
    // first vector's samples before each shuffled in from it.
    static uint64_t falls(const float *now, float before)
    {
        const __m256 first = _mm256_loadu_ps(now);
        const __m256 shifted = _mm256_permutevar8x32_ps(first, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
        uint64_t bits = static_cast<uint32_t>(
            _mm256_movemask_ps(_mm256_cmp_ps(first, _mm256_blend_ps(shifted, _mm256_set1_ps(before), 1), _CMP_LT_OQ)));
        for (int k = 8; k < 64; k += 8) {
            const __m256 below = _mm256_cmp_ps(_mm256_loadu_ps(now + k), _mm256_loadu_ps(now + k - 1), _CMP_LT_OQ);
            bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_ps(below))) << k;
        }
        return bits;
    }
};

#include "block/residual_engine.inc"
}  // namespace

extern const t_ondavi_residualbuild ondavi_residual_avx2{run_block<float>, run_block<double>};

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
