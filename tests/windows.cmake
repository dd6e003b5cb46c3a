# The unit tests built for Windows (cmake --preset windows), run under wine.
# Without GoogleTest built for mingw-w64 (ONDAVI_TARGET_PREFIX: where
# scripts/test-windows.sh installs it) the object is built alone.
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  message(STATUS "No GoogleTest for Windows: the unit tests are not built")
  return()
endif()
include(GoogleTest)

# m_pd.h declares Pd's functions and data dllimport, to be taken from pd.dll;
# the tests define them in the host double instead, which a dllimport
# declaration cannot reach.  So the tests, the host double and a copy of the
# host object are compiled with EXTERN plain extern.
get_target_property(ondavi_core_sources ondavi_core SOURCES)
list(TRANSFORM ondavi_core_sources PREPEND ${CMAKE_SOURCE_DIR}/src/)
add_library(ondavi_core_hosted OBJECT ${ondavi_core_sources})
target_include_directories(ondavi_core_hosted PUBLIC ${PD_INCLUDE_DIR})
target_compile_options(ondavi_core_hosted PRIVATE ${ONDAVI_WARNINGS})
target_compile_definitions(ondavi_core_hosted PUBLIC EXTERN=extern)
target_link_libraries(ondavi_core_hosted PUBLIC ondavi_dsp)
target_compile_definitions(ondavi_host_double PUBLIC EXTERN=extern)

add_executable(ondavi_unit ${ONDAVI_UNIT_SOURCES})
target_link_libraries(ondavi_unit PRIVATE ondavi_core_hosted ondavi_host_double GTest::gtest_main)
target_compile_options(ondavi_unit PRIVATE ${ONDAVI_WARNINGS})
# A program that needs no DLL of the compiler's beside it under wine.  It
# plays a Pd 0.54 host too, whose signal_setmultiout the object finds in the
# process's own image: the host double's functions are exported for that.
target_link_options(ondavi_unit PRIVATE -static -Wl,--export-all-symbols)
# Listed when ctest runs, under the emulator (cmake/windows.cmake), so that
# the build itself needs no wine.
gtest_discover_tests(ondavi_unit DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES LABELS unit)
