# Builds the archive of Pd's package manager (deken) and its two companions:
#   NAME.dek         a zip with one top folder CLASS/ holding OBJECT and FILES
#   NAME.dek.txt     the objects list: one line, the class, a tab, DESCRIPTION
#   NAME.dek.sha256  the archive's SHA-256 in hex, as the package manager
#                    checks it (the hash alone, no file name)
# Called by the `dek` target: cmake -DCLASS= -DDESCRIPTION= -DOBJECT=
#   -DFILES=a|b|c -DSTAGE= -DDEK= [-DSTRIP=strip tool] -P make_dek.cmake
# With STRIP the packed object is stripped as `cmake --install` strips it;
# OBJECT itself stays as built.
foreach(var CLASS DESCRIPTION OBJECT FILES STAGE DEK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_dek: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" FILES "${FILES}")

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/${CLASS}")
file(COPY "${OBJECT}" ${FILES} DESTINATION "${STAGE}/${CLASS}")
if(STRIP)
  get_filename_component(name "${OBJECT}" NAME)
  execute_process(COMMAND "${STRIP}" --strip-unneeded "${STAGE}/${CLASS}/${name}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "make_dek: could not strip ${name}")
  endif()
endif()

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
