# The Windows build (cmake/toolchains/mingw-w64-x86_64.cmake): the object is
# a DLL that Pd 0.53 and later load as ondavi~.dll, linked against pd.dll
# through an import library made here from cmake/windows/pd.def, and with
# the compiler's runtime (libgcc, libstdc++, winpthread) linked in, so that
# it needs no DLL beside it: only pd.dll and Windows' own.
if(NOT WIN32)
  return()
endif()

set(ONDAVI_PD_DEF ${CMAKE_CURRENT_LIST_DIR}/windows/pd.def)
# Pd64 (ONDAVI_FLOATSIZE 64) is pd64.dll, with the same names.
set(ONDAVI_PD_DLLNAME pd.dll)
if(ONDAVI_FLOATSIZE EQUAL 64)
  set(ONDAVI_PD_DLLNAME pd64.dll)
endif()
set(ONDAVI_PD_IMPLIB ${CMAKE_BINARY_DIR}/libpd-imports.a)
find_program(ONDAVI_DLLTOOL NAMES ${CMAKE_DLLTOOL} x86_64-w64-mingw32-dlltool dlltool REQUIRED)
add_custom_command(OUTPUT ${ONDAVI_PD_IMPLIB}
  COMMAND ${ONDAVI_DLLTOOL} -d ${ONDAVI_PD_DEF} -l ${ONDAVI_PD_IMPLIB} -D ${ONDAVI_PD_DLLNAME}
  DEPENDS ${ONDAVI_PD_DEF}
  COMMENT "Import library for pd.dll"
  VERBATIM)
add_custom_target(ondavi_pd_implib DEPENDS ${ONDAVI_PD_IMPLIB})

if(NOT ONDAVI_FLOAT64_SUFFIX)
  set_target_properties(ondavi_tilde PROPERTIES SUFFIX ".dll")
endif()
add_dependencies(ondavi_tilde ondavi_pd_implib)
# The exports are named in ondavi.def; everything else stays inside.
target_sources(ondavi_tilde PRIVATE ${CMAKE_CURRENT_LIST_DIR}/windows/ondavi.def)
target_link_libraries(ondavi_tilde PRIVATE ${ONDAVI_PD_IMPLIB})
# -static takes winpthread (under libstdc++'s threads) from its archive too.
target_link_options(ondavi_tilde PRIVATE -static -static-libgcc -static-libstdc++ $<$<CONFIG:Release,MinSizeRel>:-s>)

# What the DLL needs and offers, read from its tables (tests/windows/imports.sh),
# and, given the Windows Pd (ONDAVI_WINDOWS_PD: the command words that
# `scripts/hosts.sh windows` prints), that this Pd's pd.dll exports every name
# the object takes from it and that the object loads and plays in it
# (tests/windows/load.sh).
set(ONDAVI_WINDOWS_PD "" CACHE STRING "Command that starts the Windows Pd under wine")
find_program(ONDAVI_OBJDUMP NAMES ${CMAKE_OBJDUMP} x86_64-w64-mingw32-objdump REQUIRED)
enable_testing()
set(ONDAVI_WINDOWS_PD_DLL "")
if(ONDAVI_WINDOWS_PD)
  separate_arguments(ONDAVI_WINDOWS_PD_WORDS UNIX_COMMAND "${ONDAVI_WINDOWS_PD}")
  list(GET ONDAVI_WINDOWS_PD_WORDS -1 ONDAVI_WINDOWS_PD_COM)
  string(REGEX REPLACE "\\.com$" ".dll" ONDAVI_WINDOWS_PD_DLL "${ONDAVI_WINDOWS_PD_COM}")
  # The words before pd.com start any Windows program in that Pd's wine
  # prefix: the emulator of the unit tests (tests/windows.cmake).
  list(REMOVE_AT ONDAVI_WINDOWS_PD_WORDS -1)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ONDAVI_WINDOWS_PD_WORDS})
  add_test(NAME windows.load
    COMMAND ${CMAKE_COMMAND} -E env "ONDAVI_PD=${ONDAVI_WINDOWS_PD}"
            ${CMAKE_SOURCE_DIR}/tests/windows/load.sh $<TARGET_FILE_DIR:ondavi_tilde>)
  set_tests_properties(windows.load PROPERTIES LABELS windows TIMEOUT 120)
endif()
add_test(NAME windows.imports
  COMMAND ${CMAKE_COMMAND} -E env OBJDUMP=${ONDAVI_OBJDUMP}
          ${CMAKE_SOURCE_DIR}/tests/windows/imports.sh $<TARGET_FILE:ondavi_tilde> ${ONDAVI_WINDOWS_PD_DLL})
set_tests_properties(windows.imports PROPERTIES LABELS windows)
