# macOS on Apple silicon (11.0 and later), built with Zig:
#   cmake --preset macos-arm64
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 20)
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(ONDAVI_ZIG_TARGET aarch64-macos.11.0)
set(ONDAVI_MACOS_MIN 11.0)
include("${CMAKE_CURRENT_LIST_DIR}/zig.cmake")
