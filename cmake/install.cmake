# Install and package ondavi~ the way Pd externals come: one folder named
# after the class, holding the object, its help patch, README and LICENSE.
#   cmake --install build                      -> ~/.local/lib/pd/extra/ondavi~/
#   cmake --install build --prefix DIR         -> DIR/ondavi~/
#   cmake --build build --target dek           -> the package manager's archive

set(ONDAVI_CLASS "ondavi~")
set(ONDAVI_DESCRIPTION
    "alias-free oscillator: saw, rsaw, square, triangle, sawtriangle and pulse with audio-rate pulse width")
set(ONDAVI_DIST_FILES
    ${CMAKE_SOURCE_DIR}/ondavi~-help.pd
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

# The package manager (deken) names an archive after the library, its
# version and the platform it runs on: OS, CPU, and 32 for Pd's float size.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ONDAVI_DEK_CPU amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(ONDAVI_DEK_CPU arm64)
else()
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" ONDAVI_DEK_CPU)
endif()
set(ONDAVI_DEK "${CMAKE_BINARY_DIR}/${ONDAVI_CLASS}[v${PROJECT_VERSION}](${CMAKE_SYSTEM_NAME}-${ONDAVI_DEK_CPU}-32).dek")

# A list cannot cross a custom command's argument list intact: join it.
string(REPLACE ";" "|" ONDAVI_DIST_FILES_JOINED "${ONDAVI_DIST_FILES}")
add_custom_target(dek
  COMMAND ${CMAKE_COMMAND}
          -DCLASS=${ONDAVI_CLASS}
          -DDESCRIPTION=${ONDAVI_DESCRIPTION}
          -DOBJECT=$<TARGET_FILE:ondavi_tilde>
          -DFILES=${ONDAVI_DIST_FILES_JOINED}
          -DSTAGE=${CMAKE_BINARY_DIR}/dek-stage
          -DDEK=${ONDAVI_DEK}
          "-DSTRIP=${CMAKE_STRIP}"
          -P ${CMAKE_SOURCE_DIR}/cmake/pkg/make_dek.cmake
  DEPENDS ondavi_tilde
  COMMENT "Packaging ${ONDAVI_DEK}"
  VERBATIM)
