# The processor choice, made here once for every target: ONDAVI_X86 builds
# the AVX2 forms beside the baseline ones (each chosen at run time only where
# the processor has AVX2); OFF builds the baseline alone, as for ARM, and lets
# an x86 machine test that configuration.  Every target sees ONDAVI_X86=1 or
# ONDAVI_X86=0.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x86|i[3-6]86)$")
  set(ONDAVI_X86_DEFAULT ON)
else()
  set(ONDAVI_X86_DEFAULT OFF)
endif()
option(ONDAVI_X86 "Build the AVX2 forms (x86 processors)" ${ONDAVI_X86_DEFAULT})

# The AVX2 forms are compiled per function ([[gnu::target("avx2")]]) in an
# otherwise baseline build: the compiler must take that attribute and the
# AVX2 intrinsics.  Asked once; the answer is cached.
if(ONDAVI_X86)
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles([=[
    #include <immintrin.h>
    [[gnu::target("avx2")]] int sum8(const int *p)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        return _mm256_extract_epi32(_mm256_add_epi32(v, v), 0);
    }
    int main() { const int a[8] = {}; return sum8(a) + __builtin_cpu_supports("avx2"); }
  ]=] ONDAVI_COMPILER_HAS_AVX2)
  if(NOT ONDAVI_COMPILER_HAS_AVX2)
    message(FATAL_ERROR "The compiler cannot build the AVX2 forms; configure with -DONDAVI_X86=OFF")
  endif()
  add_compile_definitions(ONDAVI_X86=1)
else()
  add_compile_definitions(ONDAVI_X86=0)
endif()

# The AVX-512 forms beside them (chosen at run time where the processor has
# AVX-512 F, DQ and VL).  OFF leaves the AVX2 forms as the best, to measure
# them on a processor that has both.
option(ONDAVI_AVX512 "Build the AVX-512 forms (x86 processors)" ${ONDAVI_X86})
if(ONDAVI_X86 AND ONDAVI_AVX512)
  add_compile_definitions(ONDAVI_AVX512=1)
else()
  add_compile_definitions(ONDAVI_AVX512=0)
endif()
