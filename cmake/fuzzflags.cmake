# The instrumentation of a fuzz build (-DONDAVI_FUZZ=ON, clang; the `fuzz`
# preset): coverage for libFuzzer and the address and undefined-behaviour
# sanitizers on everything, the object's code included, so that a finding
# anywhere stops the fuzzer with the input that caused it.  Set before any
# target exists: the value at the end of a directory applies to all of its
# targets, and src/ takes it from here.  The targets: cmake/fuzz.cmake.
if(ONDAVI_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ONDAVI_FUZZ needs clang: use the `fuzz` preset, or configure a build directory "
                        "of its own with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(ONDAVI_FUZZ_SANITIZERS address,undefined)
  string(APPEND CMAKE_CXX_FLAGS " -fsanitize=fuzzer-no-link,${ONDAVI_FUZZ_SANITIZERS}"
                                " -fno-sanitize-recover=all -fno-omit-frame-pointer -g")
endif()
