# End-to-end tests in the real Pd: the built ondavi~.pd_linux is loaded into
# the pd binary, fed and recorded through arrays, and compared bit for bit
# with the same code run in this process through the host double.
#
# Not under the sanitizers: an ASan-instrumented module cannot be loaded into
# an uninstrumented pd.
if(ONDAVI_SANITIZE)
  return()
endif()

find_program(ONDAVI_PD_BINARY pd REQUIRED)
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::SNDFILE)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
endif()

# The rig: patch text, WAV files, running pd.  Shared by every test that
# needs the real host.
add_library(ondavi_pd_rig STATIC
  e2e/rig/canvas.cpp
  e2e/rig/host_console.cpp
  e2e/rig/pd_process.cpp
  e2e/rig/recorded.cpp
  e2e/rig/scaffold.cpp
  e2e/rig/wav.cpp)
target_include_directories(ondavi_pd_rig PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/e2e/rig ${PD_INCLUDE_DIR})
target_compile_options(ondavi_pd_rig PRIVATE ${ONDAVI_WARNINGS})
target_compile_definitions(ondavi_pd_rig PRIVATE
  ONDAVI_PD_BINARY="${ONDAVI_PD_BINARY}"
  ONDAVI_MODULE_DIR="$<TARGET_FILE_DIR:ondavi_tilde>")
target_link_libraries(ondavi_pd_rig PUBLIC PkgConfig::SNDFILE)
# Whatever runs pd through the rig needs the module built first.
add_dependencies(ondavi_pd_rig ondavi_tilde)

add_executable(ondavi_e2e
  e2e/compare.cpp
  e2e/console_test.cpp
  e2e/inputs.cpp
  e2e/many_instances_test.cpp
  e2e/message.cpp
  e2e/message_test.cpp
  e2e/rig_test.cpp
  e2e/scenario_pd.cpp
  e2e/scenario_reference.cpp
  e2e/residual_test.cpp
  e2e/signal_test.cpp
  e2e/voices_test.cpp)
target_link_libraries(ondavi_e2e PRIVATE ondavi_pd_rig ondavi_core ondavi_host_double GTest::gtest_main m)
target_compile_options(ondavi_e2e PRIVATE ${ONDAVI_WARNINGS})
add_dependencies(ondavi_e2e ondavi_tilde)
gtest_discover_tests(ondavi_e2e DISCOVERY_TIMEOUT 60 PROPERTIES LABELS e2e TIMEOUT 120)
