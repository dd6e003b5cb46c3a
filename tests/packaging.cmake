# What a Pd user gets around the object, tested with the tools the user has:
# the help patch and the demo in the real Pd, `cmake --install`, and the
# package manager's archive from the `dek` target.  Label: packaging.
find_program(ONDAVI_PD_PROGRAM pd)
find_program(ONDAVI_SOX_PROGRAM sox)
find_program(ONDAVI_UNZIP_PROGRAM unzip)
if(NOT ONDAVI_PD_PROGRAM OR NOT ONDAVI_SOX_PROGRAM OR NOT ONDAVI_UNZIP_PROGRAM)
  message(WARNING "packaging tests need pd, sox and unzip (scripts/setup.sh installs them)")
  return()
endif()

set(ONDAVI_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
add_test(NAME packaging.dek
         COMMAND ${ONDAVI_PACKAGING_DIR}/dek.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${ONDAVI_DEK} ${CMAKE_STRIP})
set_tests_properties(packaging.dek PROPERTIES LABELS packaging TIMEOUT 300)

# The tests that load the object into Pd are left out of the sanitizer build,
# as the end-to-end tests are: an ASan-instrumented module cannot be loaded
# into an uninstrumented pd.
if(NOT ONDAVI_SANITIZE)
  add_executable(ondavi_wavpeak ${CMAKE_CURRENT_SOURCE_DIR}/packaging/wavpeak.cpp)
  target_compile_options(ondavi_wavpeak PRIVATE ${ONDAVI_WARNINGS})
  add_test(NAME packaging.help_patch
           COMMAND ${ONDAVI_PACKAGING_DIR}/help_patch.sh $<TARGET_FILE_DIR:ondavi_tilde>
                   ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION})
  add_test(NAME packaging.demo
           COMMAND ${ONDAVI_PACKAGING_DIR}/demo_render.sh $<TARGET_FILE_DIR:ondavi_tilde>
                   ${CMAKE_SOURCE_DIR} $<TARGET_FILE:ondavi_wavpeak>)
  add_test(NAME packaging.install
           COMMAND ${ONDAVI_PACKAGING_DIR}/install.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${CMAKE_STRIP})
  set_tests_properties(packaging.help_patch packaging.demo packaging.install
                       PROPERTIES LABELS packaging TIMEOUT 300)
endif()

# The help and demo patches read at a glance (tests/packaging/layout.py), and
# the check itself fails on a patch made to overlap; a click on any of their
# message boxes leaves Pd running (tests/packaging/clicks.sh).
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(WARNING "the layout tests need python3 (scripts/setup.sh installs it)")
  return()
endif()
add_test(NAME packaging.layout
         COMMAND ${Python3_EXECUTABLE} ${ONDAVI_PACKAGING_DIR}/layout.py
                 ${CMAKE_SOURCE_DIR}/ondavi~-help.pd ${CMAKE_SOURCE_DIR}/ondavi~-voices.pd
                 ${CMAKE_SOURCE_DIR}/demo/ondavi~-demo.pd
                 ${CMAKE_SOURCE_DIR}/demo/demo-voice.pd ${CMAKE_SOURCE_DIR}/demo/demo-record.pd)
add_test(NAME packaging.layout_catches
         COMMAND ${ONDAVI_PACKAGING_DIR}/layout_catches.sh ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR})
set_tests_properties(packaging.layout packaging.layout_catches PROPERTIES LABELS packaging TIMEOUT 120)
if(NOT ONDAVI_SANITIZE)
  add_test(NAME packaging.clicks
           COMMAND ${ONDAVI_PACKAGING_DIR}/clicks.sh $<TARGET_FILE_DIR:ondavi_tilde> ${CMAKE_SOURCE_DIR}
                   ${Python3_EXECUTABLE})
  set_tests_properties(packaging.clicks PROPERTIES LABELS packaging TIMEOUT 120)
endif()
