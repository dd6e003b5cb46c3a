// The kernel's block forms with AVX2: eight lanes.
//
// The file is compiled for AVX2 as a whole; it runs only where the processor
// reports AVX2 (ondavi_blockform).  Every function after the pragma has
// internal linkage, so no AVX2 copy of a shared inline function can be picked
// by the linker for code that runs elsewhere.
#include "block/kernel.h"

#if ONDAVI_X86
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {
namespace avx2 {
#define ONDAVI_X86_LANES 8
#include "block/blockform_x86.inc"
#undef ONDAVI_X86_LANES

struct t_lanes8 : t_x86_lanes {
    // Each lane's four points lie side by side: one 128-bit load per lane,
    // lanes j and j + 4 in one register, then a transpose into y0..y3.  The
    // generic form, a load per point and lane, takes three times the
    // instructions.
    [[gnu::always_inline]] static bool any(I mask)
    {
        const auto m = reinterpret_cast<__m256i>(mask);
        return !_mm256_testz_si256(m, m);
    }
    // (A function rather than a lambda, which the compiler does not always
    // inline into a long loop.)
    template <class At>
    [[gnu::always_inline]] static __m256 pair(At at, int j)
    {
        return _mm256_set_m128(_mm_loadu_ps(at(j + 4)), _mm_loadu_ps(at(j)));
    }
    template <class At>
    [[gnu::always_inline]] static void points(At at, F *y)
    {
        const __m256 r0 = pair(at, 0), r1 = pair(at, 1), r2 = pair(at, 2), r3 = pair(at, 3);
        const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
        const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
        y[0] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        y[1] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        y[2] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        y[3] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }
};

#include "block/kernel.inc"

using t_forms = t_kernel<t_lanes8, ONDAVI_TABSIZE>;

}  // namespace avx2
}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

t_ondavi_blockfunc ondavi_blockform_avx2(unsigned entry, bool approximate, bool fine)
{
    return entry < ONDAVI_NWAVES ? avx2::t_forms::forms[ondavi_formindex(entry, approximate, fine)] : nullptr;
}

#else
// No AVX2 forms on other processors: the portable ones serve.
t_ondavi_blockfunc ondavi_blockform_avx2(unsigned, bool, bool) { return nullptr; }
#endif
