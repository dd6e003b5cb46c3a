// Which processor family the code is compiled for: the AVX2 and AVX-512
// forms of the block path and the AVX2 forms of the fast table build exist
// on x86 only; elsewhere (ARM,
// say) the portable forms serve alone.  The build may set ONDAVI_X86 to 0 or
// 1; by default it follows the compiler's target.  Every x86-only piece of
// the code tests this one macro.
#pragma once

#ifndef ONDAVI_X86
#if defined(__x86_64__) || defined(__i386__)
#define ONDAVI_X86 1
#else
#define ONDAVI_X86 0
#endif
#endif

// The AVX-512 forms are built unless the build sets ONDAVI_AVX512 to 0 (to
// measure the AVX2 forms on a processor that has both, say).
#ifndef ONDAVI_AVX512
#define ONDAVI_AVX512 ONDAVI_X86
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// What the processor and its system run, asked of the processor itself
// (cpuid, xgetbv) rather than through __builtin_cpu_supports, which reads a
// table filled by the compiler's support library (libgcc, compiler-rt):
// clang links none into a macOS or Zig build of a loadable object, and the
// table would then have to come from the process that loads it.
struct t_ondavi_cpu {
    bool avx2 = false;
    bool fma = false;
    bool avx512 = false;  // F, DQ and VL, and the system saves the registers
};

inline t_ondavi_cpu ondavi_cpu_features()
{
    t_ondavi_cpu cpu;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    const unsigned fma = 1u << 12, osxsave = 1u << 27, avx = 1u << 28, avx2 = 1u << 5;
    if (!__get_cpuid(1, &a, &b, &c, &d) || (c & (osxsave | avx)) != (osxsave | avx))
        return cpu;
    // The system must save the 128- and 256-bit halves of the registers
    // (XCR0 bits 1 and 2) when it switches threads.
    unsigned low, high;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 6u) != 6u)
        return cpu;
    cpu.fma = (c & fma) != 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return cpu;
    cpu.avx2 = (b & avx2) != 0;
    // AVX-512 F (bit 16), DQ (17) and VL (31), and XCR0's opmask and upper
    // register state (bits 5 to 7).
    const unsigned avx512 = (1u << 16) | (1u << 17) | (1u << 31);
    cpu.avx512 = cpu.avx2 && (b & avx512) == avx512 && (low & 0xe0u) == 0xe0u;
#endif
    return cpu;
}

// Whether the processor runs AVX2 code, asked once: the answer does not
// change.  Always false where the AVX2 forms are not built (ONDAVI_X86 0).
inline bool ondavi_cpu_has_avx2()
{
#if ONDAVI_X86
    static const bool has = ondavi_cpu_features().avx2;
    return has;
#else
    return false;
#endif
}

// The same for AVX-512 F, DQ and VL; false where its forms are not built.
inline bool ondavi_cpu_has_avx512()
{
#if ONDAVI_X86 && ONDAVI_AVX512
    static const bool has = ondavi_cpu_features().avx512;
    return has;
#else
    return false;
#endif
}
