# The build for libpd hosts (-DONDAVI_LIBPD=ON; the `libpd` presets): Pd
# embedded with many instances on many threads, as plug-in hosts run it.
# Such a Pd is compiled with PDINSTANCE and PDTHREADS, which change m_pd.h
# (its symbols become fields of the current instance), so the object is
# compiled with them too, against that Pd's own m_pd.h (PD_INCLUDE_DIR: the
# src/ folder of Pd's source).  Two products:
# - the loadable object, ondavi~.pd_linux (or the platform's), for libpd's
#   own loader;
# - the static library libondavi.a (the target ondavi::static), for hosts
#   that bundle their externals and register them by hand: link it and call
#   ondavi_tilde_setup() once, after libpd_init().  It defines that one
#   symbol and no other, whatever libraries it is linked with.
# Run as part of another CMake project (add_subdirectory, FetchContent), the
# targets keep their own floating-point flags whatever the parent sets.
option(ONDAVI_LIBPD "Build for libpd with many instances (PDINSTANCE, PDTHREADS): object and static library" OFF)
option(ONDAVI_TSAN "Build with ThreadSanitizer (the libpd-tsan preset)" OFF)
set(ONDAVI_LIBPD_DIR "" CACHE PATH
    "A libpd build (include/, lib/: scripts/hosts.sh libpd) to build the multi-instance driver against")

if(ONDAVI_TSAN)
  set(ONDAVI_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(ondavi_dsp PUBLIC ${ONDAVI_TSAN_FLAGS})
  target_link_options(ondavi_dsp PUBLIC ${ONDAVI_TSAN_FLAGS})
endif()

# A parent's -ffast-math reaches the link line too (CMAKE_CXX_FLAGS), where
# it would add the compiler's start-up file that sets flush-to-zero for the
# whole process the moment the object is loaded; the object's own flag after
# it keeps that out.
if(CMAKE_CXX_FLAGS MATCHES "fast-math|Ofast|unsafe-math")
  target_link_options(ondavi_tilde PRIVATE -fno-fast-math)
endif()

if(NOT ONDAVI_LIBPD)
  return()
endif()
if(CMAKE_VERSION VERSION_LESS 3.19)
  message(FATAL_ERROR "ONDAVI_LIBPD needs CMake 3.19 or later")
endif()
target_compile_definitions(ondavi_core PUBLIC PDINSTANCE=1 PDTHREADS=1)
find_package(Threads REQUIRED)
# GCC makes the statics of inline functions and inline variables "unique"
# global symbols, which the linker merges across libraries by name and the
# localising below cannot reach; as weak symbols they become local with the
# rest.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(ondavi_dsp PUBLIC -fno-gnu-unique)
endif()

# The static library: every object file of the object linked into one
# (ld -r), whose hidden symbols, everything but ondavi_tilde_setup, then
# become local, so that nothing of the object can meet a name of the host's
# or of another bundled library.  That takes an ELF toolchain; elsewhere
# (macOS, Windows) the archive holds the object files as they are, whose
# names all begin with ondavi_.
set(ONDAVI_STATIC_LIBRARY ${PROJECT_BINARY_DIR}/${CMAKE_STATIC_LIBRARY_PREFIX}ondavi${CMAKE_STATIC_LIBRARY_SUFFIX})
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  set(ondavi_static_object ${PROJECT_BINARY_DIR}/ondavi_static.o)
  add_custom_command(OUTPUT ${ONDAVI_STATIC_LIBRARY}
    COMMAND ${CMAKE_CXX_COMPILER} -r -nostdlib -o ${ondavi_static_object} $<TARGET_OBJECTS:ondavi_core>
            -Wl,--whole-archive $<TARGET_FILE:ondavi_dsp> -Wl,--no-whole-archive
    COMMAND ${CMAKE_OBJCOPY} --localize-hidden ${ondavi_static_object}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${ONDAVI_STATIC_LIBRARY}
    COMMAND ${CMAKE_AR} qc ${ONDAVI_STATIC_LIBRARY} ${ondavi_static_object}
    COMMAND ${CMAKE_RANLIB} ${ONDAVI_STATIC_LIBRARY}
    DEPENDS ondavi_dsp $<TARGET_OBJECTS:ondavi_core>
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(ondavi_static_archive ALL DEPENDS ${ONDAVI_STATIC_LIBRARY})
  set(ondavi_static_link ${ONDAVI_STATIC_LIBRARY})
else()
  add_library(ondavi_static_archive STATIC $<TARGET_OBJECTS:ondavi_core>)
  target_link_libraries(ondavi_static_archive PRIVATE ondavi_dsp)
  set_target_properties(ondavi_static_archive PROPERTIES OUTPUT_NAME ondavi ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  set(ondavi_static_link ondavi_static_archive)
endif()
add_dependencies(ondavi_static_archive ondavi_core ondavi_dsp)
add_library(ondavi_static INTERFACE)
add_library(ondavi::static ALIAS ondavi_static)
add_dependencies(ondavi_static ondavi_static_archive)
target_link_libraries(ondavi_static INTERFACE ${ondavi_static_link} Threads::Threads ${CMAKE_DL_LIBS} m)
target_link_options(ondavi_static INTERFACE $<$<BOOL:${ONDAVI_TSAN}>:-fsanitize=thread>
                    $<$<BOOL:${ONDAVI_SANITIZE}>:${ONDAVI_SAN_FLAGS}>)

if(ONDAVI_LIBPD_DIR)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/libpd ${PROJECT_BINARY_DIR}/tests/libpd)
endif()
