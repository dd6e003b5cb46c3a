// The kernel's block forms with AVX-512 (F, DQ and VL): sixteen lanes.
//
// Compiled for AVX-512 as a whole and run only where the processor and its
// system report it (ondavi_blockform); every function after the pragma has
// internal linkage, as in the AVX2 forms.
#include "block/kernel.h"

#if ONDAVI_X86 && ONDAVI_AVX512
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl")
// GCC's own AVX-512 intrinsics start their results from an undefined
// register, which it then warns about wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {
namespace avx512 {
#define ONDAVI_X86_LANES 16
#include "block/blockform_x86.inc"
#undef ONDAVI_X86_LANES

struct t_lanes16 : t_x86_lanes {
    // As with AVX2: one 128-bit load per lane, lanes j, j + 4, j + 8 and
    // j + 12 in one register, then the same transpose within each quarter.
    [[gnu::always_inline]] static bool any(I mask)
    {
        const auto m = reinterpret_cast<__m512i>(mask);
        return _mm512_test_epi32_mask(m, m) != 0;
    }
    // (A function rather than a lambda, which the compiler does not always
    // inline into a long loop: a call per quarter of the points.)
    template <class At>
    [[gnu::always_inline]] static __m512 quad(At at, int j)
    {
        __m512 v = _mm512_zextps128_ps512(_mm_loadu_ps(at(j)));
        v = _mm512_insertf32x4(v, _mm_loadu_ps(at(j + 4)), 1);
        v = _mm512_insertf32x4(v, _mm_loadu_ps(at(j + 8)), 2);
        return _mm512_insertf32x4(v, _mm_loadu_ps(at(j + 12)), 3);
    }
    template <class At>
    [[gnu::always_inline]] static void points(At at, F *y)
    {
        const __m512 r0 = quad(at, 0), r1 = quad(at, 1), r2 = quad(at, 2), r3 = quad(at, 3);
        const __m512 t0 = _mm512_unpacklo_ps(r0, r1), t1 = _mm512_unpacklo_ps(r2, r3);
        const __m512 t2 = _mm512_unpackhi_ps(r0, r1), t3 = _mm512_unpackhi_ps(r2, r3);
        y[0] = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        y[1] = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        y[2] = _mm512_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        y[3] = _mm512_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }
};

#include "block/kernel.inc"

using t_forms = t_kernel<t_lanes16, ONDAVI_TABSIZE>;

}  // namespace avx512
}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

t_ondavi_blockfunc ondavi_blockform_avx512(unsigned entry, bool approximate, bool fine)
{
    return entry < ONDAVI_NWAVES ? avx512::t_forms::forms[ondavi_formindex(entry, approximate, fine)] : nullptr;
}

#else
// No AVX-512 forms on other processors (or in a build without them).
t_ondavi_blockfunc ondavi_blockform_avx512(unsigned, bool, bool) { return nullptr; }
#endif
