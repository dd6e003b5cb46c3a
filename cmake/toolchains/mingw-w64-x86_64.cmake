# Cross-builds for Windows x64 with Debian's mingw-w64 (packages
# g++-mingw-w64-x86-64, gcc-mingw-w64-x86-64):
#   cmake -S . -B build-windows --toolchain cmake/toolchains/mingw-w64-x86_64.cmake
# The posix flavour of the compilers: its libstdc++ has std::thread (the
# win32 flavour of GCC 12 has none), on top of winpthread, which the object
# links statically like the compiler's own runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ONDAVI_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ONDAVI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ONDAVI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ONDAVI_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${ONDAVI_MINGW_TRIPLE}-dlltool)
set(CMAKE_OBJDUMP ${ONDAVI_MINGW_TRIPLE}-objdump)

# ONDAVI_TARGET_PREFIX may add a folder of Windows libraries built here
# (GoogleTest, for the unit tests).
set(CMAKE_FIND_ROOT_PATH /usr/${ONDAVI_MINGW_TRIPLE} ${ONDAVI_TARGET_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
