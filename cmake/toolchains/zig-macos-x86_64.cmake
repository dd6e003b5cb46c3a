# macOS on Intel processors (10.13 and later), built with Zig:
#   cmake --preset macos-x86_64
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 17)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ONDAVI_ZIG_TARGET x86_64-macos.10.13)
set(ONDAVI_MACOS_MIN 10.13)
# Zig 0.11 carries macOS's C headers and libSystem for 11 and later only,
# and gives a 10.x target neither.  Those of 11 serve 10.13 as well: what
# the headers declare is marked with the version that brought it, which the
# compiler checks against the deployment target (10.13 here), so that libc++
# and the object use nothing newer; the linker writes 10.13 as the minimum.
set(ONDAVI_ZIG_HEADERS x86_64-macos.11-none any-macos.11-any any-macos-any)
include("${CMAKE_CURRENT_LIST_DIR}/zig.cmake")
