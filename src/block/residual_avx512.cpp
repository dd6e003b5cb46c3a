// The residual block's engine compiled for AVX-512 (F, DQ and VL), where the
// compiler takes eight doubles (or sixteen floats) per instruction in the
// passes free of dependences.
//
// As with the AVX2 build: it runs only where the processor and its system
// report AVX-512 (ondavi_residual_block), and the engine lies in an unnamed
// namespace after every header, so no copy of a shared inline function
// compiled for AVX-512 can be picked by the linker for code that runs
// elsewhere.
#include "block/residual_engine.h"

#if ONDAVI_X86 && ONDAVI_AVX512
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl")
#endif

namespace {
struct t_markbits {
    // Sixteen marks a vector.
    static uint64_t word(const int32_t *mark)
    {
        uint64_t bits = 0;
        for (int k = 0; k < 64; k += 16) {
            const __m512i v = _mm512_loadu_si512(mark + k);
            bits |= static_cast<uint64_t>(_mm512_test_epi32_mask(v, v)) << k;
        }
        return bits;
    }
    // The 64 marks of falls from before (the sample before now[0]) on; the
    // first vector's samples before each shifted in from it.
    static uint64_t falls(const float *now, float before)
    {
        const __m512 first = _mm512_loadu_ps(now);
        const __m512i back = _mm512_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14);
        const __m512 shifted = _mm512_mask_permutexvar_ps(_mm512_set1_ps(before), 0xfffe, back, first);
        uint64_t bits = _mm512_cmp_ps_mask(first, shifted, _CMP_LT_OQ);
        for (int k = 16; k < 64; k += 16)
            bits |= static_cast<uint64_t>(
                        _mm512_cmp_ps_mask(_mm512_loadu_ps(now + k), _mm512_loadu_ps(now + k - 1), _CMP_LT_OQ))
                    << k;
        return bits;
    }
};

#include "block/residual_engine.inc"
}  // namespace

extern const t_ondavi_residualbuild ondavi_residual_avx512{run_block<float>, run_block<double>};

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
