# The fidelity meter and the fidelity tests: spectra of tones rendered by the
# real Pd.  Skipped in the sanitizer build, where Pd would load an object built
# with a sanitizer runtime it does not carry, and where timings balloon.
if(NOT ONDAVI_SANITIZE)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ONDAVI_FID_FFTW REQUIRED IMPORTED_TARGET fftw3)

  add_library(ondavi_fidelity_meter STATIC ${CMAKE_CURRENT_SOURCE_DIR}/fidelity/meter.cpp)
  target_include_directories(ondavi_fidelity_meter PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/fidelity)
  target_link_libraries(ondavi_fidelity_meter PUBLIC PkgConfig::ONDAVI_FID_FFTW m)
  target_compile_options(ondavi_fidelity_meter PRIVATE ${ONDAVI_WARNINGS})

  add_executable(ondavi_fidelity_meter_test ${CMAKE_CURRENT_SOURCE_DIR}/fidelity/meter_test.cpp)
  target_link_libraries(ondavi_fidelity_meter_test PRIVATE ondavi_fidelity_meter GTest::gtest_main)
  target_compile_options(ondavi_fidelity_meter_test PRIVATE ${ONDAVI_WARNINGS})
  gtest_discover_tests(ondavi_fidelity_meter_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS fidelity)

  # The ideal of synced and phase-modulated voices, and their figures.
  add_library(ondavi_fidelity_sync STATIC ${CMAKE_CURRENT_SOURCE_DIR}/fidelity/sync_series.cpp
                                          ${CMAKE_CURRENT_SOURCE_DIR}/fidelity/sync_reading.cpp)
  target_link_libraries(ondavi_fidelity_sync PUBLIC ondavi_fidelity_meter)
  target_compile_options(ondavi_fidelity_sync PRIVATE ${ONDAVI_WARNINGS})

  add_executable(ondavi_fidelity_sync_series_test ${CMAKE_CURRENT_SOURCE_DIR}/fidelity/sync_series_test.cpp)
  target_link_libraries(ondavi_fidelity_sync_series_test PRIVATE ondavi_fidelity_sync GTest::gtest_main)
  target_compile_options(ondavi_fidelity_sync_series_test PRIVATE ${ONDAVI_WARNINGS})
  gtest_discover_tests(ondavi_fidelity_sync_series_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS fidelity)

  # Tones rendered by the real Pd through the end-to-end rig, and read.
  add_library(ondavi_fidelity_render STATIC ${CMAKE_CURRENT_SOURCE_DIR}/fidelity/render.cpp
                                            ${CMAKE_CURRENT_SOURCE_DIR}/fidelity/voice_reading.cpp)
  target_link_libraries(ondavi_fidelity_render PUBLIC ondavi_fidelity_meter ondavi_pd_rig)
  target_compile_options(ondavi_fidelity_render PRIVATE ${ONDAVI_WARNINGS})

  # Synced and phase-modulated voices rendered by the real Pd, and read.
  add_library(ondavi_fidelity_sync_render STATIC ${CMAKE_CURRENT_SOURCE_DIR}/fidelity/sync_render.cpp)
  target_link_libraries(ondavi_fidelity_sync_render PUBLIC ondavi_fidelity_sync ondavi_fidelity_render)
  target_compile_options(ondavi_fidelity_sync_render PRIVATE ${ONDAVI_WARNINGS})

  add_executable(ondavi_fidelity_sync_test ${CMAKE_CURRENT_SOURCE_DIR}/fidelity/sync_fidelity_test.cpp)
  target_link_libraries(ondavi_fidelity_sync_test PRIVATE ondavi_fidelity_sync_render GTest::gtest_main)
  target_compile_options(ondavi_fidelity_sync_test PRIVATE ${ONDAVI_WARNINGS})
  gtest_discover_tests(ondavi_fidelity_sync_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS fidelity TIMEOUT 300)

  # Their figures for docs/fidelity.md (scripts/sync-fidelity-plot.sh runs it).
  add_executable(ondavi_fidelity_sync_sweep ${CMAKE_CURRENT_SOURCE_DIR}/fidelity/sync_sweep.cpp)
  target_link_libraries(ondavi_fidelity_sync_sweep PRIVATE ondavi_fidelity_sync_render)
  target_compile_options(ondavi_fidelity_sync_sweep PRIVATE ${ONDAVI_WARNINGS})

  # The figures of docs/fidelity.md (scripts/fidelity-plot.sh runs it).
  add_executable(ondavi_fidelity_sweep ${CMAKE_CURRENT_SOURCE_DIR}/fidelity/sweep.cpp)
  target_link_libraries(ondavi_fidelity_sweep PRIVATE ondavi_fidelity_render)
  target_compile_options(ondavi_fidelity_sweep PRIVATE ${ONDAVI_WARNINGS})

  add_executable(ondavi_fidelity_test ${CMAKE_CURRENT_SOURCE_DIR}/fidelity/fidelity_test.cpp)
  target_link_libraries(ondavi_fidelity_test PRIVATE ondavi_fidelity_render GTest::gtest_main)
  target_compile_options(ondavi_fidelity_test PRIVATE ${ONDAVI_WARNINGS})
  gtest_discover_tests(ondavi_fidelity_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS fidelity TIMEOUT 300)
endif()
