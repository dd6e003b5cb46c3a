# libFuzzer targets (tests/fuzz/), with -DONDAVI_FUZZ=ON in a build directory
# of their own configured for clang:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DONDAVI_FUZZ=ON \
#       -DONDAVI_TESTS=OFF -DONDAVI_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
# scripts/fuzz.sh does this and runs every target.  The DSP core and the host
# double are compiled again here with coverage instrumentation and the
# address and undefined-behaviour sanitizers, so every finding in them stops
# the fuzzer with the input that caused it.
if(ONDAVI_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ONDAVI_FUZZ needs clang: configure a separate build directory with "
                        "CC=clang CXX=clang++")
  endif()
  set(ONDAVI_FUZZ_SANITIZERS address,undefined)
  set(ONDAVI_FUZZ_FLAGS -fno-sanitize-recover=all -fno-omit-frame-pointer -g)

  add_library(ondavi_fuzz_support STATIC
    ${ONDAVI_SOURCES}
    ${CMAKE_SOURCE_DIR}/tests/host/host_double.cpp
    ${CMAKE_SOURCE_DIR}/tests/fuzz/bounds.cpp
    ${CMAKE_SOURCE_DIR}/tests/fuzz/table_checks.cpp)
  target_include_directories(ondavi_fuzz_support PUBLIC
    ${CMAKE_SOURCE_DIR}/src/object ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests/host
    ${CMAKE_SOURCE_DIR}/tests/fuzz ${PD_INCLUDE_DIR})
  target_compile_options(ondavi_fuzz_support PUBLIC ${ONDAVI_FP_FLAGS} ${ONDAVI_FUZZ_FLAGS}
    -fsanitize=fuzzer-no-link,${ONDAVI_FUZZ_SANITIZERS} PRIVATE ${ONDAVI_WARNINGS})

  # The host double defines class_new and class_addmethod with m_pd.h's own
  # signatures, whose last named parameter is an enum; clang warns about
  # va_start after it, which the x86-64 calling convention makes harmless.
  # Like Pd, it calls the free method through a generic function pointer
  # (void (*)(void *)), which the function-type check would flag in the
  # double itself; the check stays on for every call the fuzz targets make.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/host/host_double.cpp
    PROPERTIES COMPILE_OPTIONS "-Wno-varargs;-fno-sanitize=function")

  foreach(target waves perform messages)
    add_executable(ondavi_fuzz_${target} ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_${target}.cpp)
    target_link_libraries(ondavi_fuzz_${target} PRIVATE ondavi_fuzz_support m)
    target_compile_options(ondavi_fuzz_${target} PRIVATE ${ONDAVI_WARNINGS})
    target_link_options(ondavi_fuzz_${target} PRIVATE
      -fsanitize=fuzzer,${ONDAVI_FUZZ_SANITIZERS})
  endforeach()
endif()
