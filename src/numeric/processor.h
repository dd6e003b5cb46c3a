// Which processor family the code is compiled for: the AVX2 forms of the
// block path and of the fast table build exist on x86 only; elsewhere (ARM,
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
    cpu.avx2 = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & avx2) != 0;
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
