// Whether this processor and its system run AVX2 code.
//
// Asked of the processor itself (cpuid, xgetbv) rather than through
// __builtin_cpu_supports, which reads a table filled by the compiler's
// support library (libgcc, compiler-rt): clang links none into a macOS or
// Zig build of a loadable object, and the table would then have to come
// from the process that loads it.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

inline bool ondavi_processor_avx2()
{
    unsigned a, b, c, d;
    const unsigned osxsave = 1u << 27, avx = 1u << 28, avx2 = 1u << 5;
    if (!__get_cpuid(1, &a, &b, &c, &d) || (c & (osxsave | avx)) != (osxsave | avx))
        return false;
    // The system must save the 128- and 256-bit halves of the registers
    // (XCR0 bits 1 and 2) when it switches threads.
    unsigned low, high;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 6u) != 6u)
        return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & avx2) != 0;
}
#else
inline bool ondavi_processor_avx2() { return false; }
#endif
