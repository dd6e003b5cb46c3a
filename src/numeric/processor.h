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

// Whether the processor reports AVX2, asked once: the answer does not change.
inline bool ondavi_cpu_has_avx2()
{
#if ONDAVI_X86
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}
