# x86-64 Linux with glibc 2.28 and later, built with Zig: the packed object,
# and the same compiler and libc++ as the macOS objects, so that the real
# Linux Pd checks their output.
#   cmake --preset zig-linux        (Pd64: zig-linux64)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ONDAVI_ZIG_TARGET x86_64-linux-gnu.2.28)
include("${CMAKE_CURRENT_LIST_DIR}/zig-linux.cmake")
