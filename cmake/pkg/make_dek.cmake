# Builds the archive of Pd's package manager (deken) and its two companions:
#   NAME.dek         a zip with one top folder CLASS/ holding the OBJECTS
#                    and FILES
#   NAME.dek.txt     the objects list: one line, the class, a tab, DESCRIPTION
#   NAME.dek.sha256  the archive's SHA-256 in hex, as the package manager
#                    checks it (the hash alone, no file name)
# NAME comes from CLASS, VERSION and PLATFORMS (cmake/pkg/dek_name.cmake).
#   cmake -DSETTINGS=BUILD/dek-settings.cmake -DOUTDIR=DIR -DSTAGE=DIR
#         -DPLATFORMS=Linux-amd64-32|Linux-arm64-32
#         -DOBJECTS=built|built -DNAMES=packed|packed -DSTRIPS=tool|none
#         -P make_dek.cmake
# SETTINGS, written when the build is configured (cmake/install.cmake), sets
# CLASS, DESCRIPTION, VERSION and FILES.  The lists run in parallel, one
# entry per object: the built file, its name in the package, and the tool
# that strips it there ("none": packed as built, e.g. a signed Mach-O file).
# The built files stay as they are.
foreach(var SETTINGS OUTDIR STAGE PLATFORMS OBJECTS NAMES STRIPS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_dek: ${var} is not set")
  endif()
endforeach()
include("${SETTINGS}")
include("${CMAKE_CURRENT_LIST_DIR}/dek_name.cmake")
foreach(var PLATFORMS OBJECTS NAMES STRIPS)
  string(REPLACE "|" ";" ${var} "${${var}}")
endforeach()
list(LENGTH OBJECTS count)
list(LENGTH NAMES names)
list(LENGTH STRIPS strips)
if(NOT count EQUAL names OR NOT count EQUAL strips)
  message(FATAL_ERROR "make_dek: ${count} objects, ${names} names, ${strips} strip tools")
endif()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/${CLASS}")
file(COPY ${FILES} DESTINATION "${STAGE}/${CLASS}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET OBJECTS ${i} object)
  list(GET NAMES ${i} name)
  list(GET STRIPS ${i} strip)
  set(packed "${STAGE}/${CLASS}/${name}")
  if(EXISTS "${packed}")
    message(FATAL_ERROR "make_dek: two files named ${name}")
  endif()
  if(strip STREQUAL "none")
    file(COPY_FILE "${object}" "${packed}")
  else()
    execute_process(COMMAND "${strip}" --strip-unneeded -o "${packed}" "${object}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "make_dek: ${strip} could not strip ${object}")
    endif()
  endif()
endforeach()

ondavi_dek_name(dek_name "${CLASS}" "${VERSION}" ${PLATFORMS})
set(DEK "${OUTDIR}/${dek_name}")
file(MAKE_DIRECTORY "${OUTDIR}")
file(REMOVE "${DEK}" "${DEK}.txt" "${DEK}.sha256")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${DEK}" --format=zip "${CLASS}"
                WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "make_dek: could not write ${DEK}")
endif()

file(WRITE "${DEK}.txt" "${CLASS}\t${DESCRIPTION}\n")
file(SHA256 "${DEK}" hash)
file(WRITE "${DEK}.sha256" "${hash}\n")
message(STATUS "Package: ${DEK}")
