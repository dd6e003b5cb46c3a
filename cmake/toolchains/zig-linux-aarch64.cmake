# 64-bit ARM Linux (arm64: Raspberry Pi 3 and later on a 64-bit system) with
# glibc 2.28 and later, built with Zig:
#   cmake --preset zig-linux-arm64   (Pd64: zig-linux-arm64-64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ONDAVI_ZIG_TARGET aarch64-linux-gnu.2.28)
include("${CMAKE_CURRENT_LIST_DIR}/zig-linux.cmake")
