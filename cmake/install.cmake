# Install and package ondavi~ the way Pd externals come: one folder named
# after the class, holding the object, its help patch and the voices patch it
# opens, README and LICENSE.
#   cmake --install build                      -> ~/.local/lib/pd/extra/ondavi~/
#   cmake --install build --prefix DIR         -> DIR/ondavi~/
#   cmake --build build --target dek           -> the package manager's archive

set(ONDAVI_CLASS "ondavi~")
set(ONDAVI_DESCRIPTION
    "alias-free oscillator: saw, rsaw, square, triangle, sawtriangle and pulse with audio-rate pulse width")
set(ONDAVI_DIST_FILES
    ${CMAKE_SOURCE_DIR}/ondavi~-help.pd
    ${CMAKE_SOURCE_DIR}/ondavi~-voices.pd
    ${CMAKE_SOURCE_DIR}/README.md
    ${CMAKE_SOURCE_DIR}/LICENSE)

# Pd searches ~/.local/lib/pd/extra by default on Linux, so a plain install
# needs no Pd settings.  A prefix given by the user (-DCMAKE_INSTALL_PREFIX or
# --prefix) wins.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local/lib/pd/extra"
      CACHE PATH "Folder that receives ondavi~/" FORCE)
endif()

install(TARGETS ondavi_tilde LIBRARY DESTINATION ${ONDAVI_CLASS})
install(FILES ${ONDAVI_DIST_FILES} DESTINATION ${ONDAVI_CLASS})

# Users get the object stripped of its symbol table and debug information
# (the package too, below); the one in the build folder keeps them, for
# debuggers, profilers and valgrind.  Pd finds the setup function through the
# dynamic symbol table, which stripping keeps.
if(CMAKE_STRIP)
  set(ONDAVI_STRIP_ARGS --strip-unneeded)
  install(CODE "
    set(object \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ONDAVI_CLASS}/$<TARGET_FILE_NAME:ondavi_tilde>\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" ${ONDAVI_STRIP_ARGS} \"\${object}\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"could not strip \${object}\")
    endif()")
else()
  message(WARNING "no strip tool found: the object is installed and packed with its symbols")
endif()

# The package manager's archive (deken) of this build's object alone; the
# packages of every platform come from scripts/packages.sh, with the same
# packer and the settings written here.
set(ONDAVI_DEK_PLATFORM "${CMAKE_SYSTEM_NAME}-${ONDAVI_PD_CPU}-${ONDAVI_FLOATSIZE}")
include(${CMAKE_CURRENT_LIST_DIR}/pkg/dek_name.cmake)
ondavi_dek_name(ONDAVI_DEK_NAME ${ONDAVI_CLASS} ${PROJECT_VERSION} ${ONDAVI_DEK_PLATFORM})
set(ONDAVI_DEK "${CMAKE_BINARY_DIR}/${ONDAVI_DEK_NAME}")

set(ONDAVI_DEK_SETTINGS "${CMAKE_BINARY_DIR}/dek-settings.cmake")
file(CONFIGURE OUTPUT ${ONDAVI_DEK_SETTINGS} CONTENT [[
# What every package holds besides the objects (cmake/install.cmake).
set(CLASS "@ONDAVI_CLASS@")
set(DESCRIPTION "@ONDAVI_DESCRIPTION@")
set(VERSION "@PROJECT_VERSION@")
set(FILES "@ONDAVI_DIST_FILES@")
]] @ONLY)

if(CMAKE_STRIP)
  set(ONDAVI_DEK_STRIP ${CMAKE_STRIP})
else()
  set(ONDAVI_DEK_STRIP none)
endif()
add_custom_target(dek
  COMMAND ${CMAKE_COMMAND}
          -DSETTINGS=${ONDAVI_DEK_SETTINGS}
          -DOUTDIR=${CMAKE_BINARY_DIR}
          -DSTAGE=${CMAKE_BINARY_DIR}/dek-stage
          -DPLATFORMS=${ONDAVI_DEK_PLATFORM}
          -DOBJECTS=$<TARGET_FILE:ondavi_tilde>
          -DNAMES=$<TARGET_FILE_NAME:ondavi_tilde>
          -DSTRIPS=${ONDAVI_DEK_STRIP}
          -P ${CMAKE_SOURCE_DIR}/cmake/pkg/make_dek.cmake
  DEPENDS ondavi_tilde
  COMMENT "Packaging ${ONDAVI_DEK}"
  VERBATIM)
