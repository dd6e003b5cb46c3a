# x86-64 Linux with glibc 2.36 (Debian 12), built with Zig: the same
# compiler and libc++ as the macOS objects, so that the real Linux Pd can
# check their output.
#   cmake --preset zig-linux
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ONDAVI_ZIG_TARGET x86_64-linux-gnu.2.36)
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/zig-linux-exports.map")
include("${CMAKE_CURRENT_LIST_DIR}/zig.cmake")
