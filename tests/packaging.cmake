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

add_executable(ondavi_wavpeak ${CMAKE_CURRENT_SOURCE_DIR}/packaging/wavpeak.cpp)
target_compile_options(ondavi_wavpeak PRIVATE ${ONDAVI_WARNINGS})

set(ONDAVI_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
add_test(NAME packaging.help_patch
         COMMAND ${ONDAVI_PACKAGING_DIR}/help_patch.sh $<TARGET_FILE_DIR:ondavi_tilde>
                 ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION})
add_test(NAME packaging.demo
         COMMAND ${ONDAVI_PACKAGING_DIR}/demo_render.sh $<TARGET_FILE_DIR:ondavi_tilde>
                 ${CMAKE_SOURCE_DIR} $<TARGET_FILE:ondavi_wavpeak>)
add_test(NAME packaging.install
         COMMAND ${ONDAVI_PACKAGING_DIR}/install.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${CMAKE_STRIP})
add_test(NAME packaging.dek
         COMMAND ${ONDAVI_PACKAGING_DIR}/dek.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${ONDAVI_DEK} ${CMAKE_STRIP})
set_tests_properties(packaging.help_patch packaging.demo packaging.install packaging.dek
                     PROPERTIES LABELS packaging TIMEOUT 300)
