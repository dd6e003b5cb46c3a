# Pd's float size: 32 for Pd, 64 for the double-precision Pd ("Pd64", the
# `pd64` preset).  A 64 build is compiled with PD_FLOATSIZE=64 against the
# header of Pd 0.55 or later (earlier headers know one size only), and is
# named NAME.linux-CPU-64.so, the one name besides -0 that Pd64 loads (and
# that Pd, which refuses a double build, never tries).  The object computes
# in single precision in either host (src/object/samples.h).
#
# The header for a 64 build: PD_INCLUDE_DIR if given, else the Pd 0.55 that
# scripts/hosts.sh pd055 unpacks into the hosts cache, else the system's.

# The processor as Pd's file names and the package manager name it.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ONDAVI_PD_CPU amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(ONDAVI_PD_CPU arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^armv6")
  set(ONDAVI_PD_CPU armv6)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(ONDAVI_PD_CPU armv7)
else()
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" ONDAVI_PD_CPU)
endif()

set(ONDAVI_FLOATSIZE 32 CACHE STRING "Pd's float size: 32, or 64 for the double-precision Pd (Pd64)")
set_property(CACHE ONDAVI_FLOATSIZE PROPERTY STRINGS 32 64)
if(ONDAVI_FLOATSIZE EQUAL 32)
  return()
elseif(NOT ONDAVI_FLOATSIZE EQUAL 64)
  message(FATAL_ERROR "ONDAVI_FLOATSIZE is 32 or 64, not ${ONDAVI_FLOATSIZE}")
endif()
if(ONDAVI_TESTS OR ONDAVI_BENCH OR ONDAVI_FUZZ)
  # The tests' host stand-in is single precision; Pd64 is tested end to end
  # with the tests of the 32-bit build (scripts/test-hosts.sh).
  message(FATAL_ERROR "a 64 build (ONDAVI_FLOATSIZE=64) builds the object alone")
endif()

if(DEFINED ENV{ONDAVI_HOSTS})
  set(_ondavi_hosts "$ENV{ONDAVI_HOSTS}")
else()
  set(_ondavi_hosts "$ENV{HOME}/.cache/ondavi/hosts")
endif()
find_path(PD_INCLUDE_DIR m_pd.h PATHS "${_ondavi_hosts}/pd055/usr/include/pd" /usr/include/pd /usr/local/include/pd
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT PD_INCLUDE_DIR OR NOT EXISTS "${PD_INCLUDE_DIR}/m_pd.h")
  message(FATAL_ERROR "no m_pd.h for Pd64: run scripts/hosts.sh pd055, or give -DPD_INCLUDE_DIR")
endif()
file(STRINGS "${PD_INCLUDE_DIR}/m_pd.h" _ondavi_new64 REGEX "class_new64")
if(NOT _ondavi_new64)
  message(FATAL_ERROR "${PD_INCLUDE_DIR}/m_pd.h is older than Pd 0.55 (no class_new64): a 64 build needs "
                      "a newer one (scripts/hosts.sh pd055 --include names one)")
endif()

if(WIN32)
  set(ONDAVI_FLOAT64_SUFFIX ".windows-${ONDAVI_PD_CPU}-64.dll")
else()
  set(ONDAVI_FLOAT64_SUFFIX ".linux-${ONDAVI_PD_CPU}-64.so")
endif()
add_compile_definitions(PD_FLOATSIZE=64)
