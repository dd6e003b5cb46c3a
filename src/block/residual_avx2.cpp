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
