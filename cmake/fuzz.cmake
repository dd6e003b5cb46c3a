# libFuzzer targets (tests/fuzz/), in a fuzz build (the `fuzz` preset:
# clang, -DONDAVI_FUZZ=ON, RelWithDebInfo); its instrumentation is set in
# cmake/fuzzflags.cmake.  scripts/fuzz.sh builds them and runs every target.
if(ONDAVI_FUZZ)
  # The host double defines class_new and class_addmethod with m_pd.h's own
  # signatures, whose last named parameter is an enum; clang warns about
  # va_start after it, which the x86-64 calling convention makes harmless.
  # Like Pd, it calls the free method through a generic function pointer
  # (void (*)(void *)), which the function-type check would flag in the
  # double itself; the check stays on for every call the fuzz targets make.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/host/host_double.cpp
    PROPERTIES COMPILE_OPTIONS "-Wno-varargs;-fno-sanitize=function")

  add_library(ondavi_fuzz_bounds STATIC ${CMAKE_SOURCE_DIR}/tests/fuzz/bounds.cpp
                                        ${CMAKE_SOURCE_DIR}/tests/fuzz/table_checks.cpp)
  target_link_libraries(ondavi_fuzz_bounds PUBLIC ondavi_core)
  target_include_directories(ondavi_fuzz_bounds PUBLIC ${CMAKE_SOURCE_DIR}/tests/fuzz)
  target_compile_options(ondavi_fuzz_bounds PRIVATE ${ONDAVI_WARNINGS})

  foreach(target waves perform messages voices residual)
    add_executable(ondavi_fuzz_${target} ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_${target}.cpp)
    target_link_libraries(ondavi_fuzz_${target} PRIVATE ondavi_fuzz_bounds ondavi_core
                                                        ondavi_host_double m)
    target_compile_options(ondavi_fuzz_${target} PRIVATE ${ONDAVI_WARNINGS})
    target_link_options(ondavi_fuzz_${target} PRIVATE -fsanitize=fuzzer,${ONDAVI_FUZZ_SANITIZERS})
    # The voices' target plays a Pd 0.54 host: the object finds the host
    # double's signal_setmultiout in the process.
    set_target_properties(ondavi_fuzz_${target} PROPERTIES ENABLE_EXPORTS ON)
  endforeach()
endif()
